#include "update/list/ver_dat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/update/record_bytes.h"

namespace zem::update {
namespace {

using test::MakeRecord;
using test::SameBytes;

class VerDatTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    // ver.dat bytes written by hand: the records in little-endian layout.
    static std::string Stored(const std::vector<UpdateFileRecord>& records) {
        std::string bytes;
        for (const auto& r : records) {
            std::uint8_t size[4] = {
                static_cast<std::uint8_t>(r.size), static_cast<std::uint8_t>(r.size >> 8),
                static_cast<std::uint8_t>(r.size >> 16), static_cast<std::uint8_t>(r.size >> 24)};
            bytes += std::string(reinterpret_cast<const char*>(&r), 248);
            bytes += std::string(reinterpret_cast<const char*>(size), 4);
            bytes += std::string(reinterpret_cast<const char*>(&r) + 252, 32);
        }
        return bytes;
    }

    zem::test::CardSandbox card_;
};

TEST_F(VerDatTest, WrittenTableIsFoundAgainByName) {
    card_.Write("ver.dat", std::string(3 * kRecordBytes, 'x'));  // an older, longer file
    std::vector<UpdateFileRecord> table = {MakeRecord("Reports\\table.css", 256, 1),
                                           MakeRecord("zem.exe", 0x01020304, 2),
                                           MakeRecord("empty", 0, 3)};
    ASSERT_TRUE(WriteVerDat(table));

    std::string bytes = card_.Read("ver.dat");
    EXPECT_EQ(bytes, Stored(table));
    EXPECT_EQ(bytes.substr(248, 4), std::string("\x00\x01\x00\x00", 4));
    EXPECT_FALSE(card_.Exists("ver.dat.tmp"));

    VerDatIndex index = VerDatIndex::Load(table);
    EXPECT_TRUE(index.IsOpen());
    for (const auto& record : table) {
        const UpdateFileRecord* found = index.Find(NameOf(record));
        ASSERT_NE(found, nullptr) << NameOf(record);
        EXPECT_TRUE(SameBytes(*found, record)) << NameOf(record);
    }
    EXPECT_EQ(index.Find("zem.ex"), nullptr);
    EXPECT_EQ(index.Find("missing"), nullptr);
}

TEST_F(VerDatTest, FirstRecordOfANameWinsAndNamesEndAtTheirZeroByte) {
    UpdateFileRecord first = MakeRecord("a.txt", 1, 1);
    UpdateFileRecord second = MakeRecord("a.txt", 2, 2);
    UpdateFileRecord padded = MakeRecord("b.txt", 3, 3);
    std::memcpy(padded.name + 6, "left over", 9);  // bytes after the zero are not the name
    card_.Write("ver.dat", Stored({first, padded, second}));

    VerDatIndex index = VerDatIndex::Load({MakeRecord("b.txt", 9), MakeRecord("a.txt", 9)});
    ASSERT_NE(index.Find("a.txt"), nullptr);
    EXPECT_TRUE(SameBytes(*index.Find("a.txt"), first));
    ASSERT_NE(index.Find("b.txt"), nullptr);
    EXPECT_TRUE(SameBytes(*index.Find("b.txt"), padded));
}

TEST_F(VerDatTest, ShortLastRecordEndsTheReading) {
    std::vector<UpdateFileRecord> list;
    for (int i = 0; i < 300; ++i) list.push_back(MakeRecord("f" + std::to_string(i), i, 1));
    // More than one read's worth, then 100 bytes of one more record.
    card_.Write("ver.dat", Stored(list).substr(0, 299 * kRecordBytes + 100));

    VerDatIndex index = VerDatIndex::Load(list);
    ASSERT_NE(index.Find("f298"), nullptr);
    EXPECT_TRUE(SameBytes(*index.Find("f298"), list[298]));
    EXPECT_NE(index.Find("f0"), nullptr);
    EXPECT_EQ(index.Find("f299"), nullptr);
}

TEST_F(VerDatTest, MissingEmptyAndUnreadableFiles) {
    std::vector<UpdateFileRecord> list = {MakeRecord("a", 1)};
    VerDatIndex missing = VerDatIndex::Load(list);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Find("a"), nullptr);

    card_.Write("ver.dat", "");
    VerDatIndex empty = VerDatIndex::Load(list);
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_EQ(empty.Find("a"), nullptr);

    card_.Write("ver.dat", Stored(list));
    platform::SetFileFaultHook(
        [](platform::FileOp op, const std::string&) { return op == platform::FileOp::Read; });
    VerDatIndex unreadable = VerDatIndex::Load(list);
    EXPECT_TRUE(unreadable.IsOpen());
    EXPECT_EQ(unreadable.Find("a"), nullptr);
}

TEST_F(VerDatTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string old = Stored({MakeRecord("old", 5, 5)});
    for (platform::FileOp failing :
         {platform::FileOp::Open, platform::FileOp::Write, platform::FileOp::Flush,
          platform::FileOp::Close, platform::FileOp::Rename}) {
        card_.Write("ver.dat", old);
        platform::SetFileFaultHook([failing](platform::FileOp op, const std::string& path) {
            return op == failing && path.ends_with("ver.dat.tmp");
        });
        EXPECT_FALSE(WriteVerDat({MakeRecord("new", 6, 6), MakeRecord("newer", 7, 7)}))
            << static_cast<int>(failing);
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(card_.Read("ver.dat"), old) << static_cast<int>(failing);
        EXPECT_FALSE(card_.Exists("ver.dat.tmp")) << static_cast<int>(failing);
    }
}

TEST_F(VerDatTest, TheNewFileReachesTheMediumBeforeItReplacesTheOld) {
    card_.Write("ver.dat", Stored({MakeRecord("old", 5, 5)}));
    std::vector<platform::FileOp> seen;
    platform::SetFileFaultHook([&seen](platform::FileOp op, const std::string& path) {
        if (path.ends_with("ver.dat.tmp")) seen.push_back(op);
        return false;
    });
    EXPECT_TRUE(WriteVerDat({MakeRecord("new", 6, 6)}));
    platform::SetFileFaultHook(nullptr);
    using platform::FileOp;
    // A leftover at the temporary name is removed first.
    EXPECT_EQ(seen, (std::vector<FileOp>{FileOp::Delete, FileOp::Open, FileOp::Write, FileOp::Flush,
                                         FileOp::Close, FileOp::Rename}));
    EXPECT_EQ(card_.Read("ver.dat"), Stored({MakeRecord("new", 6, 6)}));
}

}  // namespace
}  // namespace zem::update
