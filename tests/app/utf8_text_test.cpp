#include "app/utf8_text.h"

#include <gtest/gtest.h>

namespace zem::app {
namespace {

TEST(Utf8TextTest, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xE3\x81\x82\xF0\x9F\x98\x80", "\xE3\x81\x82\xF0\x9F\x98\x80"},  // valid stays
        {"a\xC3", "a" + r},                                                // cut character
        {"\xE3\x81", r},
        {"\xFF"
         "b",
         r + "b"},
        {"\xC0\xAF", r + r},                  // overlong '/'
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80\x80x", r + r + "x"},           // stray continuation bytes
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, ToValidUtf8(c.in)) << c.in;
}

TEST(Utf8TextTest, CutCountsUtf16UnitsAndNeverSplitsACharacter) {
    struct Case {
        std::string in;
        std::size_t units;
        std::string out;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 254, "abc"},
        {"ab\xE3\x81\x82"
         "c",
         3, "ab\xE3\x81\x82"},  // a 3-byte character is one unit
        {"a\xF0\x9F\x98\x80"
         "b",
         2, "a"},  // a 4-byte one is two
        {"a\xF0\x9F\x98\x80"
         "b",
         3, "a\xF0\x9F\x98\x80"},
        {std::string(300, 'x'), 254, std::string(254, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, CutToUtf16Units(c.in, c.units)) << c.in;
}

}  // namespace
}  // namespace zem::app
