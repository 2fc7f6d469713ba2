#include "net/utf8.h"

#include <gtest/gtest.h>

namespace zem::net {
namespace {

TEST(Utf8Test, LengthInUtf16UnitsOrRefusal) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> units;
    };
    const Case cases[] = {
        {"ascii", "abc", 3},
        {"two-byte", "\xC3\xA9", 1},
        {"three-byte", "\xE6\x97\xA5", 1},
        {"four-byte", "\xF0\x9F\x98\x80", 2},
        {"highest", "\xF4\x8F\xBF\xBF", 2},
        {"stray continuation", "\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"cut short", "ab\xE6\x97", std::nullopt},
        {"latin-1", "caf\xE9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16Length(c.text), c.units);
        EXPECT_EQ(IsValidUtf8(c.text), c.units.has_value());
    }
}

TEST(Utf8Test, Latin1BytesBecomeTheirCharacters) {
    EXPECT_EQ(Latin1ToUtf8("a\xE9\xFF\x7F"), "a\xC3\xA9\xC3\xBF\x7F");
}

}  // namespace
}  // namespace zem::net
