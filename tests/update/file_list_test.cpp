#include "update/list/file_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/record_bytes.h"

namespace zem::update {
namespace {

// An answer of exactly `length` bytes whose count field says `count`.
std::string Answer(std::size_t length, std::uint16_t count) {
    std::string answer(length, '\0');
    if (length > 0) answer[0] = 'L';
    if (length > 3) {
        answer[2] = static_cast<char>(count >> 8);
        answer[3] = static_cast<char>(count & 0xFF);
    }
    return answer;
}

struct AnswerCase {
    const char* what;
    std::size_t length;
    std::uint16_t count;
    FileListVerdict verdict;
};

TEST(FileListTest, AcceptsOnlyAnswersOfTheirOwnLength) {
    const AnswerCase cases[] = {
        {"empty", 0, 0, FileListVerdict::TooShort},
        {"header only, no record", 4, 0, FileListVerdict::TooShort},
        {"29 bytes", 29, 1, FileListVerdict::TooShort},
        {"30 bytes, count 0", 30, 0, FileListVerdict::LengthMismatch},
        {"30 bytes, count 1", 30, 1, FileListVerdict::LengthMismatch},
        {"287 bytes, count 1", 287, 1, FileListVerdict::LengthMismatch},
        {"one record", 288, 1, FileListVerdict::Accepted},
        {"289 bytes, count 1", 289, 1, FileListVerdict::LengthMismatch},
        {"one record, count 2", 288, 2, FileListVerdict::LengthMismatch},
        {"two records", 572, 2, FileListVerdict::Accepted},
        {"two records, count 1", 572, 1, FileListVerdict::LengthMismatch},
        // The count's high byte matters: 256 records, not 0 or 1.
        {"256 records", 284 * 256 + 4, 256, FileListVerdict::Accepted},
        {"256 records' length, count 1", 284 * 256 + 4, 1, FileListVerdict::LengthMismatch},
    };
    for (const auto& c : cases) {
        std::string answer = Answer(c.length, c.count);
        EXPECT_EQ(CheckFileListAnswer(answer), c.verdict) << c.what;
        FileList list = ParseFileListAnswer(answer);
        EXPECT_EQ(list.verdict, c.verdict) << c.what;
        EXPECT_EQ(list.records.size(), c.verdict == FileListVerdict::Accepted ? c.count : 0u)
            << c.what;
    }
}

TEST(FileListTest, CopiesEveryRecordInListOrder) {
    std::string answer = Answer(4, 3);
    answer += test::RawRecord({.name = "Reports\\table.css",
                               .sizeBytes = {0x00, 0x00, 0x01, 0x00},
                               .version = "2024-01-01",
                               .versionCheck = 1,
                               .digestSeed = 10});
    answer += test::RawRecord({.name = "Support\\updater\\zem.exe",
                               .sizeBytes = {0x12, 0x34, 0x56, 0x78},
                               .version = "123456789012345",
                               .versionCheck = 0,
                               .digestSeed = 20});
    answer += test::RawRecord({.name = "empty.bin", .sizeBytes = {0, 0, 0, 0}});

    FileList list = ParseFileListAnswer(answer);
    ASSERT_EQ(list.verdict, FileListVerdict::Accepted);
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(NameOf(list.records[0]), "Reports\\table.css");
    EXPECT_EQ(list.records[0].size, 256u);
    EXPECT_EQ(list.records[0].versionCheck, 1);
    EXPECT_EQ(list.records[0].digest[0], 10);
    EXPECT_EQ(NameOf(list.records[1]), "Support\\updater\\zem.exe");
    EXPECT_EQ(list.records[1].size, 0x12345678u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.records[1].version), 15),
              "123456789012345");
    EXPECT_EQ(list.records[1].digest[15], 35);
    EXPECT_EQ(NameOf(list.records[2]), "empty.bin");
    EXPECT_EQ(list.records[2].size, 0u);
    // Nothing is lost on the way: encoding again gives the service's record bytes.
    EXPECT_EQ(EncodeFileListAnswer(ParseFileListAnswer(answer).records).substr(4),
              answer.substr(4));
}

TEST(FileListTest, EncodesTheLargestListAndNoLarger) {
    std::vector<UpdateFileRecord> records(65535, test::MakeRecord("a", 1));
    records.back() = test::MakeRecord("last", 0xFFFFFFFFu, 9);
    std::string answer = EncodeFileListAnswer(records);
    EXPECT_EQ(answer.size(), kFileListMaximumBytes);
    FileList list = ParseFileListAnswer(answer);
    ASSERT_EQ(list.verdict, FileListVerdict::Accepted);
    ASSERT_EQ(list.records.size(), 65535u);
    EXPECT_TRUE(test::SameBytes(list.records.back(), records.back()));

    records.push_back(records.front());
    EXPECT_EQ(EncodeFileListAnswer(records), "");
}

}  // namespace
}  // namespace zem::update
