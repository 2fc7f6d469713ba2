#include "net/service_interface.h"

#include <gtest/gtest.h>

namespace zem::net {
namespace {

TEST(FormEncodeTest, OnlyLettersAndDigitsStay) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"SN0123abcXYZ", "SN0123abcXYZ"},
        {"a b", "a%20b"},
        {"x&pwd=1", "x%26pwd%3D1"},
        {"-_.~*+%", "%2D%5F%2E%7E%2A%2B%25"},
        {"\xC3\xA4\xE6\x97\xA5", "%C3%A4%E6%97%A5"},
        {std::string("\0\n\xFF", 3), "%00%0A%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormEncode(c.value), c.encoded) << c.value;
}

}  // namespace
}  // namespace zem::net
