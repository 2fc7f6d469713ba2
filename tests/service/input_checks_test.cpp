// The checks every piece of outside input goes through before the service acts on it.
#include <gtest/gtest.h>

#include "service/common/text_codec.h"
#include "service/routes/log_paths.h"

namespace zem::service {
namespace {

TEST(FormDecodingTest, DecodesValuesAndRefusesAmbiguousBodies) {
    auto fields = DecodeForm("serial=SN%201&pwd=a%26b%3Dc+d&empty=");
    ASSERT_TRUE(fields);
    EXPECT_EQ("SN 1", FieldValue(*fields, "serial"));
    EXPECT_EQ("a&b=c d", FieldValue(*fields, "pwd"));
    EXPECT_EQ("", FieldValue(*fields, "empty"));
    EXPECT_FALSE(FieldValue(*fields, "batch"));

    for (const char* body :
         {"a=1&a=2", "a=1&&b=2", "a=1&", "novalue", "=1", "a=%4", "a=%G1", "a=1%"}) {
        EXPECT_FALSE(DecodeForm(body)) << body;
    }
    EXPECT_TRUE(DecodeForm("")->empty());
}

TEST(HexAndUtf8Test, DecodeOnlyWellFormedInput) {
    EXPECT_EQ(std::string("ab\0", 3), DecodeHex("616200"));
    EXPECT_EQ("\xff", DecodeHex("fF"));
    EXPECT_FALSE(DecodeHex("616"));
    EXPECT_FALSE(DecodeHex("6G"));

    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xe6\x97\xa5\xe6\x9c\xac"));  // 日本
    EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));          // U+1F600
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80",
                            "\xe6\x97", "\xff"}) {
        EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(bad);
    }
}

TEST(LogPathTest, OnlyFoldersInsideTheSerialsFolderPass) {
    struct Case {
        const char* dir;
        bool safe;
    };
    const Case cases[] = {
        {"", true},         {"A", true},        {"A/B", true},     {"2024-05/run 1", true},
        {"..", false},      {"A/../..", false}, {"../x", false},   {"/etc", false},
        {"A/", false},      {"A//B", false},    {".", false},      {"A\\..\\..", false},
        {"C:/logs", false}, {"C:", false},      {"A/\x01", false}, {"\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.safe, IsSafeLogDir(c.dir)) << c.dir;

    EXPECT_TRUE(IsSafeLogName("scan.log"));
    EXPECT_TRUE(IsSafeLogName(".hidden"));
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "c:x"}) {
        EXPECT_FALSE(IsSafeLogName(name)) << name;
    }
    EXPECT_FALSE(IsSafeLogName(std::string(256, 'x')));
    EXPECT_FALSE(IsSafeLogName(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace zem::service
