#include "text/utf8.h"

#include <gtest/gtest.h>

namespace zem::text {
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
}  // namespace zem::text
