// Judging the card's files against the list and ver.dat, and the running program against the
// updater entry.
#include "update/card_files/judge.h"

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

// A record that describes `content` exactly.
UpdateFileRecord Describing(std::string_view name, std::string_view content,
                            std::uint8_t versionCheck = 0, std::uint8_t stamp = 1) {
    UpdateFileRecord record = MakeRecord(name, static_cast<std::uint32_t>(content.size()), stamp);
    record.versionCheck = versionCheck;
    test::Md5Into(content, record.digest);
    return record;
}

class CardFileJudgeTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
    zem::test::CardSandbox card_;
};

TEST_F(CardFileJudgeTest, DigestTest) {
    card_.Write("Maps/a.bin", "map data");
    card_.Write("empty.txt", "");
    UpdateFileRecord wrongDigest = Describing("Maps\\a.bin", "map dat!");
    struct Case {
        const char* what;
        UpdateFileRecord record;
        bool current;
    };
    for (const Case& c : {
             Case{"matches", Describing("Maps\\a.bin", "map data"), true},
             Case{"empty file of size 0", Describing("empty.txt", ""), true},
             Case{"missing", Describing("Maps\\b.bin", "map data"), false},
             Case{"missing, size 0", Describing("none.txt", ""), false},
             Case{"other size", Describing("Maps\\a.bin", "map data+"), false},
             Case{"other digest", wrongDigest, false},
             Case{"a folder", Describing("Maps", ""), false},
         }) {
        SCOPED_TRACE(c.what);
        const std::optional<digest::Digest> digest = JudgeCardFile(c.record, VerDatIndex());
        EXPECT_EQ(digest.has_value(), c.current);
        if (digest) {
            EXPECT_EQ(std::memcmp(digest->data(), c.record.digest, kDigestBytes), 0);
        }
    }
}

TEST_F(CardFileJudgeTest, VersionStampTestUsesTheDigestRememberedInVerDat) {
    card_.Write("Data/v.dat", "installed bytes");
    // The list's digest plays no part; ver.dat's digest and stamp do.
    UpdateFileRecord listed = Describing("Data\\v.dat", "installed bytes", 1, 5);
    std::memset(listed.digest, 0xEE, kDigestBytes);
    UpdateFileRecord installed = Describing("Data\\v.dat", "installed bytes", 1, 5);
    UpdateFileRecord otherStamp = Describing("Data\\v.dat", "installed bytes", 1, 6);
    UpdateFileRecord otherDigest = Describing("Data\\v.dat", "other bytes....", 1, 5);
    struct Case {
        const char* what;
        std::vector<UpdateFileRecord> verDat;  // empty: no ver.dat at all
        bool current;
    };
    for (const Case& c : {
             Case{"same stamp and digest", {installed}, true},
             Case{"first of two wins", {installed, otherStamp}, true},
             Case{"no ver.dat", {}, false},
             Case{"no record", {MakeRecord("Data\\w.dat", 15, 5)}, false},
             Case{"other stamp", {otherStamp, installed}, false},
             Case{"other remembered digest", {otherDigest}, false},
         }) {
        SCOPED_TRACE(c.what);
        platform::DeleteFileAt("ver.dat");
        if (!c.verDat.empty()) {
            ASSERT_TRUE(WriteVerDat(c.verDat));
        }
        const std::optional<digest::Digest> digest =
            JudgeCardFile(listed, VerDatIndex::Load({listed}));
        EXPECT_EQ(digest.has_value(), c.current);
        // A current file's digest is the card copy's, the one ver.dat remembers.
        if (digest) {
            EXPECT_EQ(std::memcmp(digest->data(), installed.digest, kDigestBytes), 0);
        }
    }
}

TEST_F(CardFileJudgeTest, NamesOutsideTheCardAreNeverCurrent) {
    std::string outside = "outside-" + card_.Root().filename().string();
    std::string content = "not on the card";
    std::filesystem::path target = card_.Root().parent_path() / outside;
    card_.Write("inside", content);
    std::filesystem::copy_file(card_.Root() / "inside", target);
    UpdateFileRecord record = Describing("..\\" + outside, content);
    EXPECT_FALSE(JudgeCardFile(record, VerDatIndex()));
    std::filesystem::remove(target);
}

TEST_F(CardFileJudgeTest, RunningProgramAgainstTheUpdaterEntry) {
    card_.Write("zem.exe", "program v2");
    UpdateFileRecord same = Describing(kUpdaterCopyName, "program v2");
    EXPECT_TRUE(IsRunningProgramCurrent(same));
    EXPECT_FALSE(IsRunningProgramCurrent(Describing(kUpdaterCopyName, "program v3")));
    EXPECT_FALSE(IsRunningProgramCurrent(Describing(kUpdaterCopyName, "program v10")));

    // A digest that cannot be computed does not make an update out of a matching size.
    UpdateFileRecord other = Describing(kUpdaterCopyName, "program v3");
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Open && path == "zem.exe";
    });
    EXPECT_TRUE(IsRunningProgramCurrent(other));
    platform::SetFileFaultHook(nullptr);

    platform::DeleteFileAt("zem.exe");
    EXPECT_FALSE(IsRunningProgramCurrent(same));
}

TEST_F(CardFileJudgeTest, UpdaterEntryAndInstalledRecords) {
    std::vector<UpdateFileRecord> list = {
        MakeRecord("a.txt", 1, 1), MakeRecord("Support\\updater\\zem.exe.old", 2, 2),
        MakeRecord("Support\\updater\\zem.exe", 3, 3), MakeRecord("b.txt", 4, 4),
        MakeRecord("Support\\updater\\zem.exe", 5, 5)};
    ASSERT_EQ(FindUpdaterEntry(list), 2u);
    EXPECT_EQ(FindUpdaterEntry({MakeRecord("support\\updater\\zem.exe", 1)}), std::nullopt);

    std::vector<UpdateFileRecord> stored = {MakeRecord("b.txt", 40, 9),
                                            MakeRecord("Support\\updater\\zem.exe", 30, 9)};
    ASSERT_TRUE(WriteVerDat(stored));
    std::vector<UpdateFileRecord> table = list;
    KeepInstalledRecords(table, 2, VerDatIndex::Load(list));
    EXPECT_TRUE(test::SameBytes(table[0], list[0]));  // no counterpart
    EXPECT_TRUE(test::SameBytes(table[2], list[2]));  // the entry itself stays
    EXPECT_TRUE(test::SameBytes(table[3], stored[0]));
    EXPECT_TRUE(test::SameBytes(table[4], stored[1]));  // a second entry is just another record

    table = list;
    KeepInstalledRecords(table, 2, VerDatIndex());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(test::SameBytes(table[i], list[i]));
}

TEST(DisplayNameTest, PartAfterTheLastBackslash) {
    EXPECT_EQ(DisplayName("Reports\\Sub\\table.css"), "table.css");
    EXPECT_EQ(DisplayName("table.css"), "table.css");
    EXPECT_EQ(DisplayName("folder\\"), "");
}

}  // namespace
}  // namespace zem::update
