// The card failing under an update: full while a file, ver.dat or a stylesheet copy is
// written, a card file locked, a log that cannot be read or deleted, a log folder that
// vanishes during the walk. Faults come through the platform layer's hook (the tests run as
// root, so permissions would not stop anything). Each case checks the card file by file and
// what the next run makes of it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/faults/fault_flow_fixture.h"
#include "tests/support/environment.h"
#include "update/card_files/stage_and_install.h"

namespace zem::update::test {
namespace {

using platform::FileOp;

const Box kUpToDateBox{"Your software is up to date.\r\nNo update is required at this time.",
                       platform::kMbIconInformation};

bool EndsWith(const std::string& path, const std::string& tail) {
    return path == tail || zem::test::Slashed(path).ends_with("/" + tail);
}

// The session's staging file stands for every transfer's.
bool Names(const std::string& path, const std::string& tail) {
    return tail == kStagingPath ? IsStagingFile(path) : EndsWith(path, tail);
}

// Makes the operation `op` on the path `tail` names fail, after letting the first `pass`
// of them through.
void FailAfter(FileOp op, std::string tail, int pass) {
    auto seen = std::make_shared<std::atomic<int>>(0);
    platform::SetFileFaultHook([=](FileOp o, const std::string& path) {
        return o == op && Names(path, tail) && seen->fetch_add(1) >= pass;
    });
}

struct CardFault {
    const char* name;
    FileOp op;
    std::string path;  // its last components
    int pass;          // operations let through before the fault
    platform::FileErrorKind kind = platform::FileErrorKind::Other;  // what the fault reports
    std::string reason = "";  // what the status line says of it after the file's name
};

// The system's error of a kind reported by every injected fault while it lives.
class ScopedInjectedError {
  public:
    explicit ScopedInjectedError(platform::FileErrorKind kind) {
        platform::SetInjectedFileError(kind);
    }
    ~ScopedInjectedError() { platform::SetInjectedFileError(platform::FileErrorKind::Other); }
};

// The status line that names the file and the reason, with the system's text in brackets.
void ExpectFaultLine(const std::string& status, const std::string& before,
                     const std::string& named) {
    ASSERT_TRUE(status.starts_with(before + named + " (")) << status;
    EXPECT_TRUE(status.ends_with(")\r\n\r\n")) << status;
}

void PrintTo(const CardFault& fault, std::ostream* out) {
    *out << fault.name;
}

std::string CaseName(const ::testing::TestParamInfo<CardFault>& info) {
    return info.param.name;
}

// --- a card file while it is written ------------------------------------------------------

class FileWriteFaultTest : public FaultFlowTest, public ::testing::WithParamInterface<CardFault> {};

// The big file cannot be written to the card: it keeps its old state (missing), the files
// before it are in place, ver.dat is unchanged.
TEST_P(FileWriteFaultTest, FailedFileIsNotLeftHalfWritten) {
    // One transfer at a time: the fault counts the staging file's operations in list order.
    zem::test::ScopedEnvironment oneTransfer("ZEM_TRANSFERS", "1");
    ScopedInjectedError error(GetParam().kind);
    FailAfter(GetParam().op, GetParam().path, GetParam().pass);
    RunSession({.logsOnCard = true});
    const ServedFile& big = File(kBig);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (3)", 0}, kFailedBox}));
    ExpectFaultLine(Status(),
                    kLoggedIn + Downloaded(File(kModels).name, File(kModels).content.size()) +
                        "Downloading file: " + big.name + "\r\n  Error\r\n\r\n",
                    "Cannot write " + big.name + GetParam().reason);
    ExpectCard(CardAfterFailureAt(kBig));
    ExpectNextRunRecovers();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileWriteFaultTest,
    ::testing::Values(
        // The first file took one write; the big one fills the card after a few.
        CardFault{"CardFullMidFile", FileOp::Write, kStagingPath, 3,
                  platform::FileErrorKind::NoSpace, ": no space is left on the card"},
        CardFault{"CardFullAtTheLastFlush", FileOp::Close, kStagingPath, 1,
                  platform::FileErrorKind::NoSpace, ": no space is left on the card"},
        CardFault{"WriteProtectedCard", FileOp::Open, kStagingPath, 1,
                  platform::FileErrorKind::WriteProtected,
                  ": the card is write-protected (check the lock switch on its side)"},
        CardFault{"PathTooLong", FileOp::Open, kStagingPath, 1,
                  platform::FileErrorKind::PathTooLong, ": the path is too long"},
        CardFault{"AnotherFault", FileOp::Open, kStagingPath, 1}),
    CaseName);

TEST_F(FaultFlowTest, LockedCardFileKeepsItsOldContent) {
    // The stale file is held open elsewhere: it cannot be replaced.
    ScopedInjectedError inUse(platform::FileErrorKind::InUse);
    FailAfter(FileOp::Rename, kStagingPath, 0);
    RunSession({.logsOnCard = true});
    const ServedFile& models = File(kModels);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (2)", 0}, kFailedBox}));
    ExpectFaultLine(Status(),
                    kLoggedIn + "Downloading file: " + models.name + "\r\n  * " +
                        std::to_string(models.content.size()) + " bytes: Error\r\n\r\n",
                    "Cannot write " + models.name + ": the file is in use by another program");
    ExpectCard(CardAfterFailureAt(kModels));
    ExpectNextRunRecovers();
}

// --- ver.dat while it is written ----------------------------------------------------------

class VerDatWriteFaultTest : public FaultFlowTest,
                             public ::testing::WithParamInterface<CardFault> {};

// Every file reached the card, so the outcome stands; ver.dat keeps its old records whole, and
// the next run fetches the version-stamped file again and records it.
TEST_P(VerDatWriteFaultTest, OldVerDatStaysWhole) {
    FailAfter(GetParam().op, GetParam().path, GetParam().pass);
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    CardFiles expected = UpToDateCard();
    expected["ver.dat"] = OldCard()["ver.dat"];
    ExpectCard(expected);
    ExpectNextRunRecovers();
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=3", "f=-1"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, VerDatWriteFaultTest,
                         ::testing::Values(CardFault{"CardFull", FileOp::Write, "ver.dat.tmp", 0},
                                           CardFault{"FlushFails", FileOp::Close, "ver.dat.tmp", 0},
                                           CardFault{"NoRoom", FileOp::Open, "ver.dat.tmp", 0},
                                           CardFault{"NotReplaced", FileOp::Rename, "ver.dat.tmp",
                                                     0}),
                         CaseName);

// --- the report viewer's stylesheet copy --------------------------------------------------

TEST_F(FaultFlowTest, StylesheetCopyThatCannotBeWrittenKeepsTheOldOne) {
    card_.Write("Reports/2024/table.css", "td { color: gray }");
    // The card is full for anything written into the viewer's folder.
    platform::SetFileFaultHook([](FileOp op, const std::string& path) {
        return op == FileOp::Write &&
               zem::test::Slashed(path).find("/AppData/KZD/Reports/") != std::string::npos;
    });
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    CardFiles expected = UpToDateCard();
    expected["Reports/2024/table.css"] = File(kStylesheet).content;
    expected["AppData/KZD/Reports/table.css"] = OldCard()["AppData/KZD/Reports/table.css"];
    ExpectCard(expected);
}

// --- the log walk -------------------------------------------------------------------------

TEST_F(FaultFlowTest, LogThatCannotBeReadOrDeletedStaysOnTheCard) {
    struct Case {
        const char* name;
        FileOp op;
        bool stored;
    };
    Box outcome = kCompleteBox;
    for (const Case& c :
         {Case{"locked", FileOp::Open, false}, Case{"not deletable", FileOp::Delete, true}}) {
        SCOPED_TRACE(c.name);
        FailAfter(c.op, "logs/scan-001.log", 0);
        RunSession({.logsOnCard = true});
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(Boxes(), std::vector<Box>{outcome});
        outcome = kUpToDateBox;
        ExpectCard(UpToDateCard());
        const auto logs = LogsOnCard();
        EXPECT_NE(std::find(logs.begin(), logs.end(), "scan-001.log"), logs.end());
        EXPECT_EQ(StoredLogs().count("scan-001.log"), c.stored ? 1u : 0u);
        EXPECT_TRUE(card_.Exists("logs"));
    }
    ExpectNextRunRecovers(kUpToDateBox);
}

// The sub-folder is moved off the log folder while the walk is at it (before it is listed, or
// once its file is about to be read). The walk goes on, loses no log, and the update completes.
TEST_F(FaultFlowTest, LogFolderVanishingDuringTheWalk) {
    const std::filesystem::path folder = card_.Root() / "logs" / "2024-05";
    const std::filesystem::path away = card_.Root() / "away";
    Box outcome = kCompleteBox;
    for (FileOp when : {FileOp::List, FileOp::Open}) {
        SCOPED_TRACE(when == FileOp::List ? "before its listing" : "during its upload");
        const std::string trigger = when == FileOp::List ? "logs/2024-05" : "2024-05/scan-002.log";
        platform::SetFileFaultHook([=](FileOp op, const std::string& path) {
            if (op == when && EndsWith(path, trigger) && std::filesystem::exists(folder)) {
                std::filesystem::rename(folder, away);
            }
            return false;
        });
        RunSession({.logsOnCard = true});
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(Boxes(), std::vector<Box>{outcome});
        outcome = kUpToDateBox;
        EXPECT_EQ(StoredLogs().count("scan-002.log"), 0u);
        ASSERT_TRUE(std::filesystem::exists(away / "scan-002.log"));
        // Put back, so that the card can be checked as a whole.
        std::filesystem::create_directories(folder.parent_path());
        std::filesystem::rename(away, folder);
        ExpectCard(UpToDateCard());
    }
    ExpectNextRunRecovers(kUpToDateBox);
}

}  // namespace
}  // namespace zem::update::test
