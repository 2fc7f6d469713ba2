#include "text/utf16_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace zem::text {
namespace {

TEST(Utf16BytesTest, PairsLoneSurrogatesAndAnOddByte) {
    struct Case {
        const char* what;
        std::string bytes;  // little-endian
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII and U+3042", std::string("a\0\x42\x30", 4), "a\xE3\x81\x82"},
        {"a surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", std::string("\x3D\xD8\x41\x00", 4),
         "\xEF\xBF\xBD"
         "A"},
        {"a lone low surrogate", std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},
        {"an odd last byte", std::string("A\0B", 3), "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf8, Utf16BytesToUtf8(c.bytes, ByteOrder::Little)) << c.what;
        std::string swapped = c.bytes;
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(c.utf8, Utf16BytesToUtf8(swapped, ByteOrder::Big)) << c.what;
    }
}

}  // namespace
}  // namespace zem::text
