// File-list runs through the main window: judging, downloading, ver.dat, the closing notice,
// the stylesheet, the updater entry, and every way a file can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "res/control_ids.h"
#include "tests/support/environment.h"
#include "tests/update/update_flow_fixture.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using platform::kMbIconInformation;
using platform::kMbIconWarning;

const std::string kLoggedIn = "Connecting to server... OK\r\n\r\n";
const std::string kUpToDate = "Your software is up to date.\r\nNo update is required at this time.";
const Box kUpToDateBox{kUpToDate, kMbIconInformation};
const Box kCompleteBox{"Update complete", kMbIconInformation};
const Box kFailedBox{"Update failed", kMbIconWarning};

std::string Downloaded(const std::string& name, std::size_t bytes) {
    return "Downloading file: " + name + "\r\n  * " + std::to_string(bytes) + " bytes: OK\r\n\r\n";
}

class DownloadLoopTest : public UpdateFlowTest {
  protected:
    DownloadLoopTest() { server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"}); }

    const ServedFile readme_{"readme.txt", "hello card"};
    const ServedFile models_{"Data\\vehicles\\models.csv", "id,make\n1,A\n"};
    const ServedFile stylesheet_{"Reports\\table.css", "td { color: red }"};
};

TEST_F(DownloadLoopTest, AllCurrentAsksForNothingButTheClosingNotice) {
    card_.Write("readme.txt", readme_.content);
    card_.Write("Data/vehicles/models.csv", models_.content);
    card_.Write("Reports/table.css", stylesheet_.content);
    card_.Write("ver.dat", "kept as it is");
    card_.Write(kStagingPath, "left by a run that was cut short");
    card_.Write("logs/tool.log", "engine data");
    AnswerWithList({readme_, models_, stylesheet_});
    RunSession({.logsOnCard = true});

    EXPECT_EQ(Status(), kLoggedIn + "  * " + kUpToDate);
    EXPECT_EQ(Boxes(), std::vector<Box>{kUpToDateBox});
    EXPECT_EQ(GetRequests(), std::vector<std::string>{"f=-1"});
    // The signed manifest was asked for (this service offers none) and the logs went up before
    // the card was looked at.
    EXPECT_EQ(RequestPaths(),
              (std::vector<std::string>{"/script/update.php", "/script/manifest.php",
                                        "/script/logupload.php", "/script/get.php"}));
    EXPECT_FALSE(card_.Exists("logs"));
    EXPECT_EQ(card_.Read("ver.dat"), "kept as it is");
    EXPECT_FALSE(card_.Exists(kStagingPath));
    EXPECT_FALSE(card_.Exists("AppData"));
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "3/3 Files");
    EXPECT_TRUE(window_->Visible(res::IDC_COUNTER_BAR));
    EXPECT_TRUE(window_->Visible(res::IDC_COUNTER_TEXT));
    EXPECT_FALSE(window_->Visible(res::IDC_FILE_BAR));
    EXPECT_FALSE(window_->Visible(res::IDC_FILE_TEXT));
}

// The logs at the drive's root are the card's only when the program runs from that root; a
// program started from a folder below it (a download folder, say) is not on its card, and
// leaves the drive's logs alone: no request, nothing deleted.
TEST_F(DownloadLoopTest, TheDrivesLogsGoUpOnlyFromAProgramAtItsRoot) {
    const std::optional<zem::test::CardDrive> drive = zem::test::CardDriveOf(card_.Root());
    if (!drive) GTEST_SKIP() << "the card is at no drive's root here";
    const std::string logs = drive->rootInCard + "/logs";
    card_.Write("readme.txt", readme_.content);
    struct Case {
        std::string program;  // below the drive's root
        bool uploaded;
    };
    for (const Case& c : {Case{"Users\\bob\\Downloads\\zem\\zem.exe", false},
                          Case{"zem\\zem.exe", false}, Case{"zem.exe", true}}) {
        SCOPED_TRACE(c.program);
        card_.Write(logs + "/private-notes.txt", "not the tool's");
        card_.Write(logs + "/2024/scan.log", "not the tool's either");
        AnswerWithList({readme_});
        RunSession({.modulePath = drive->letter + "\\" + c.program});
        EXPECT_EQ(Boxes(), std::vector<Box>{kUpToDateBox});
        const std::vector<std::string> paths = RequestPaths();
        if (c.uploaded) {
            EXPECT_EQ(std::count(paths.begin(), paths.end(), "/script/logupload.php"), 2);
            EXPECT_FALSE(card_.Exists(logs));
        } else {
            EXPECT_EQ(paths, (std::vector<std::string>{"/script/update.php", "/script/manifest.php",
                                                       "/script/get.php"}));
            EXPECT_EQ(card_.Read(logs + "/private-notes.txt"), "not the tool's");
            EXPECT_EQ(card_.Read(logs + "/2024/scan.log"), "not the tool's either");
        }
    }
}

TEST_F(DownloadLoopTest, MissingAndStaleFilesAreDownloadedAndRecorded) {
    card_.Write("readme.txt", readme_.content);
    card_.Write("Data/vehicles/models.csv", "id,make\n");
    card_.Write("Reports/2024/table.css", "old report style");
    AnswerWithList({readme_, models_, stylesheet_});
    RunSession();

    EXPECT_EQ(Status(), kLoggedIn + Downloaded(models_.name, models_.content.size()) +
                            Downloaded(stylesheet_.name, stylesheet_.content.size()));
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=1", "f=2", "f=-1"}));
    EXPECT_EQ(card_.Read("Data/vehicles/models.csv"), models_.content);
    EXPECT_EQ(card_.Read("Reports/table.css"), stylesheet_.content);
    EXPECT_EQ(card_.Read("ver.dat"),
              VerDatBytes({RecordFor(readme_), RecordFor(models_), RecordFor(stylesheet_)}));
    // The new stylesheet went to the report folders that have one and to the viewer's.
    EXPECT_EQ(card_.Read("Reports/2024/table.css"), stylesheet_.content);
    EXPECT_EQ(card_.Read("AppData/KZD/Reports/table.css"), stylesheet_.content);
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "3/3 Files");
    EXPECT_EQ(window_->Text(res::IDC_FILE_TEXT), "");
    EXPECT_FALSE(window_->Visible(res::IDC_FILE_BAR));
}

TEST_F(DownloadLoopTest, DigestOfWhatReachedTheCardIsRecorded) {
    // The service's digest is not that of its file: what arrived counts.
    UpdateFileRecord listed = RecordFor(readme_);
    listed.digest[0] ^= 0xFF;
    AnswerWithRecords({listed});
    ServeInstead(0, {.body = "BFother card"});
    // The digest comes from the bytes as they were received: the card file is never read.
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Read && path.ends_with("readme.txt");
    });
    RunSession();
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(Status(), kLoggedIn + Downloaded(readme_.name, 10));
    EXPECT_EQ(card_.Read("readme.txt"), "other card");
    UpdateFileRecord recorded = listed;
    Md5Into("other card", recorded.digest);
    EXPECT_EQ(card_.Read("ver.dat"), VerDatBytes({recorded}));
}

// A body of another size than its record is not the file, though it fits the reply bound that
// the list's largest file sets: refused before it reaches the card, and nothing is recorded.
TEST_F(DownloadLoopTest, AnAnswerOfAnotherSizeThanItsRecordIsRefused) {
    const ServedFile large{"large.bin", std::string(300, 'L')};
    const ServedFile file{"Data\\file.bin", std::string(100, 'd')};
    card_.Write("large.bin", large.content);
    card_.Write("Data/file.bin", "old file");
    card_.Write("ver.dat", "previous record");
    for (const std::size_t size : {std::size_t{99}, std::size_t{101}, large.content.size()}) {
        SCOPED_TRACE(size);
        AnswerWithList({large, file});
        ServeInstead(1, {.body = "BF" + std::string(size, 'd')});
        RunSession({.batch = true});
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Download cannot be completed (1)", 0}, kFailedBox}));
        EXPECT_EQ(window_->Result(), 1);
        EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=1", "f=-1"}));
        EXPECT_EQ(card_.Read("Data/file.bin"), "old file");
        EXPECT_EQ(card_.Read("ver.dat"), "previous record");
        EXPECT_FALSE(card_.Exists(kStagingPath));
        EXPECT_FALSE(card_.Exists(kPartialPath));
    }
}

TEST_F(DownloadLoopTest, BatchRunShowsNoOutcomeAndCloses) {
    struct Case {
        const char* name;
        bool stale;
    };
    for (const Case& c : {Case{"with a download", true}, Case{"nothing to do", false}}) {
        SCOPED_TRACE(c.name);
        platform::DeleteFileAt("ver.dat");
        card_.Write("readme.txt", c.stale ? "old" : readme_.content);
        AnswerWithList({readme_});
        RunSession({.batch = true});
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(window_->Ended());
        EXPECT_EQ(restarts_, std::vector<app::HandOver>{app::HandOver::EndBatchRun});
        EXPECT_EQ(Status(),
                  kLoggedIn + (c.stale ? Downloaded(readme_.name, readme_.content.size()) : ""));
        EXPECT_EQ(card_.Exists("ver.dat"), c.stale);
    }
}

TEST_F(DownloadLoopTest, FailureAtOneRecordKeepsEarlierFilesAndStopsTheLoop) {
    const ServedFile a{"a.txt", "new a"}, b{"b.txt", "new b"}, c{"c.txt", "new c"};
    card_.Write("b.txt", "old b");
    card_.Write("Reports/2024/table.css", "old report style");
    card_.Write("ver.dat", "previous record");
    AnswerWithList({stylesheet_, a, b, c});
    ServeInstead(2, {.body = "XXnot a card file"});
    RunSession();

    EXPECT_EQ(Status(), kLoggedIn + Downloaded(stylesheet_.name, stylesheet_.content.size()) +
                            Downloaded(a.name, 5) +
                            "Downloading file: b.txt\r\n  * 15 bytes: Error\r\n\r\n");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Download cannot be completed (3)", 0}, kFailedBox}));
    EXPECT_EQ(GetRequests(2), (std::vector<std::string>{"f=0", "f=1", "f=2", "f=-1"}));
    EXPECT_EQ(card_.Read("a.txt"), "new a");
    EXPECT_EQ(card_.Read("b.txt"), "old b");
    EXPECT_FALSE(card_.Exists("c.txt"));
    EXPECT_EQ(card_.Read("ver.dat"), "previous record");
    EXPECT_EQ(card_.Read("AppData/KZD/Reports/table.css"), stylesheet_.content);
    EXPECT_EQ(card_.Read("Reports/2024/table.css"), stylesheet_.content);
    for (int id :
         {res::IDC_COUNTER_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_BAR, res::IDC_FILE_TEXT}) {
        EXPECT_TRUE(window_->Visible(id)) << id;
    }
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "2/4 Files");
}

TEST_F(DownloadLoopTest, ABatchRunOverManyCurrentFilesShowsTheirFullCount) {
    std::vector<ServedFile> files;
    for (int i = 0; i < 2000; ++i) {
        files.push_back({"Many\\f" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
        card_.Write("Many/f" + std::to_string(i) + ".txt", files.back().content);
    }
    AnswerWithList(files);
    RunSession({.batch = true});

    EXPECT_EQ(Status(), kLoggedIn);
    EXPECT_EQ(GetRequests(), std::vector<std::string>{"f=-1"});
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "2000/2000 Files");
}

// Files further down a long list are read ahead while earlier ones download; a file the run
// itself has just written is judged as it is now.
TEST_F(DownloadLoopTest, ALongListJudgesEachFileAsTheRunLeftIt) {
    std::vector<ServedFile> files;
    for (int i = 0; i < 600; ++i) {
        files.push_back({"Many\\f" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
        card_.Write("Many/f" + std::to_string(i) + ".txt", files.back().content);
    }
    card_.Write("Many/f10.txt", "stale");
    card_.Write("Many/f450.txt", "stale too");
    files[300] = files[10];  // listed twice: current once the first entry has arrived
    AnswerWithList(files);
    RunSession({.batch = true});

    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=10", "f=450", "f=-1"}));
    EXPECT_EQ(card_.Read("Many/f10.txt"), "file 10");
    EXPECT_EQ(card_.Read("Many/f450.txt"), "file 450");
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "600/600 Files");
}

TEST_F(DownloadLoopTest, EveryWayAFileCanFail) {
    using platform::FileOp;
    struct Case {
        const char* what;
        ServedFile file;
        std::optional<zem::test::Reply> reply;  // instead of "BF" and the file
        std::optional<FileOp> fault;            // on the staging file, or on the folder "New"
        std::string statusTail;
        Box box;
    };
    const std::string body(100, 'd');
    const std::string started = "Downloading file: ";
    const std::vector<Case> cases = {
        {"cut mid-file",
         {"Data\\file.bin", body},
         zem::test::Reply{.body = "BF" + body, .cutAfter = 40},
         {},
         started + "Data\\file.bin\r\n ",
         {"Download cannot be completed (1)", 0}},
        {"size 0 and missing",
         {"Data\\empty.bin", ""},
         {},
         {},
         started + "Data\\empty.bin\r\n ",
         {"Download cannot be completed (2)", 0}},
        {"longer than the largest file",
         {"Data\\file.bin", body},
         zem::test::Reply{.body = "BF" + body + "+"},
         {},
         started + "Data\\file.bin\r\n ",
         {"Download cannot be completed (2)", 0}},
        {"no prefix",
         {"Data\\file.bin", body},
         zem::test::Reply{.body = "FB" + body},
         {},
         started + "Data\\file.bin\r\n  * 100 bytes: Error\r\n\r\n",
         {"Download cannot be completed (3)", 0}},
        {"leading backslash",
         {"\\rooted.bin", body},
         {},
         {},
         started + "\\rooted.bin\r\n  * 100 bytes: Error\r\n\r\n",
         {"Cannot create file (1002)", 0}},
        {"out of the card",
         {"..\\outside.bin", body},
         {},
         {},
         started + "..\\outside.bin\r\n  * 100 bytes: Error\r\n\r\n",
         {"Cannot create file (1002)", 0}},
        {"folder cannot be made",
         {"New\\file.bin", body},
         {},
         FileOp::CreateDirectory,
         started + "New\\file.bin\r\n  * 100 bytes: Error\r\n\r\n",
         {"Cannot create file (1002)", 0}},
        {"write fails",
         {"Data\\file.bin", body},
         {},
         FileOp::Write,
         started + "Data\\file.bin\r\n  Error\r\n\r\n",
         {"Cannot create file (2)", 0}},
        {"move fails",
         {"Data\\file.bin", body},
         {},
         FileOp::Rename,
         started + "Data\\file.bin\r\n  * 100 bytes: Error\r\n\r\n",
         {"Cannot create file (2)", 0}},
    };
    const ServedFile first{"first.txt", "current"};
    card_.Write("first.txt", first.content);
    card_.Write("Data/file.bin", "old file");
    card_.Write("ver.dat", "previous record");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerWithList({first, c.file});
        ServeInstead(1, c.reply.value_or(zem::test::Reply{.body = "BF" + c.file.content}));
        if (c.fault) {
            platform::SetFileFaultHook([op = *c.fault](FileOp o, const std::string& path) {
                return o == op && (IsStagingFile(path) || path == "New");
            });
        }
        RunSession();
        platform::SetFileFaultHook(nullptr);
        // A file that cannot be written is named in the status, with what the system said.
        const std::string status = Status(), head = kLoggedIn + c.statusTail;
        ASSERT_TRUE(status.starts_with(head)) << status;
        const std::string named = "Cannot write " + c.file.name;
        if (c.box.text.starts_with("Cannot create file")) {
            EXPECT_TRUE(status.substr(head.size()).starts_with(named)) << status;
            EXPECT_EQ(c.fault.has_value(), status.find(named + " (") != std::string::npos)
                << status;
        } else {
            EXPECT_EQ(status, head);
        }
        EXPECT_EQ(Boxes(), (std::vector<Box>{c.box, kFailedBox}));
        // A cut transfer is retried, and what arrived is kept for a later run.
        const bool cut = c.reply && c.reply->cutAfter;
        std::vector<std::string> requests(cut ? 4 : 1, "f=1");
        requests.push_back("f=-1");
        EXPECT_EQ(GetRequests(), requests);
        EXPECT_EQ(card_.Exists(kPartialPath), cut);
        std::filesystem::remove(card_.Root() / kPartialPath);
        std::filesystem::remove(card_.Root() / kPartialRecordPath);
        EXPECT_EQ(card_.Read("Data/file.bin"), "old file");
        EXPECT_EQ(card_.Read("ver.dat"), "previous record");
        EXPECT_FALSE(card_.Exists(kStagingPath));
        EXPECT_FALSE(card_.Exists("New"));
        EXPECT_FALSE(std::filesystem::exists(card_.Root().parent_path() / "outside.bin"));
        EXPECT_FALSE(std::filesystem::exists("/rooted.bin"));
    }
}

TEST_F(DownloadLoopTest, ListedProgramFilesAreRefused) {
    const ServedFile first{"first.txt", "current"};
    card_.Write("first.txt", first.content);
    card_.Write("zem.exe", "the running program");
    card_.Write("pass.ini", "serial=S1\npass=P1\n");
    card_.Write("ver.dat", "previous record");
    const std::string names[] = {"zem.exe",     "ZEM.EXE",      "Zem.Exe",     "new_zem.exe",
                                 "NEW_ZEM.exe", "old_zem.exe",  "Old_Zem.EXE", ".\\zem.exe",
                                 "zem.exe.",    "zem.exe ",     "pass.ini",    "PASS.INI. ",
                                 "ver.dat",     "Ver.Dat.tmp",  kStagingPath,  "~ZEM-CLIENT.TMP",
                                 ".\\pass.ini", "ver.dat.tmp ", kPartialPath,  "~Zem-Partial.Rec"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        AnswerWithList({first, {name, "nobody checked this"}});
        RunSession();
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (1002)", 0}, kFailedBox}));
        EXPECT_EQ(card_.Read("zem.exe"), "the running program");
        EXPECT_EQ(card_.Read("pass.ini"), "serial=S1\npass=P1\n");
        EXPECT_EQ(card_.Read("ver.dat"), "previous record");
        for (const char* absent :
             {"new_zem.exe", "old_zem.exe", kStagingPath, kClientStagingPath, "ver.dat.tmp"}) {
            EXPECT_FALSE(card_.Exists(absent)) << absent;
        }
    }
}

// Names Windows reserves or cannot hold are refused before anything is made for them, the
// same on every platform; the files before them stay downloaded.
TEST_F(DownloadLoopTest, ReservedAndUnwritableNamesAreRefusedBeforeAnythingIsMade) {
    const ServedFile first{"first.txt", "new first"};
    const std::string names[] = {"Data\\NUL.txt",  "CON",     "New\\com1\\x.bin", "lpt3.log",
                                 "New\\a/b.txt",   "a<b.txt", "New\\what?.txt",   "del\x7f.txt",
                                 "New\\tab\t.txt", "New\\x|y"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        platform::DeleteFileAt("first.txt");
        AnswerWithList({first, {name, "refused"}});
        RunSession();
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (1002)", 0}, kFailedBox}));
        EXPECT_EQ(card_.Read("first.txt"), first.content);
        EXPECT_FALSE(card_.Exists("Data"));
        EXPECT_FALSE(card_.Exists("New"));
        EXPECT_FALSE(card_.Exists("a"));
        EXPECT_FALSE(card_.Exists(kStagingPath));
        EXPECT_FALSE(card_.Exists("ver.dat"));
    }
}

TEST_F(DownloadLoopTest, NothingIsWrittenThroughAFolderLink) {
    zem::test::CardSandbox outside;  // a folder off the card; the card stays the working one
    std::filesystem::current_path(card_.Root());
    outside.Write("file.bin", "off the card");
    struct Case {
        const char* what;
        const char* linked;  // card path made a link to `outside`
        std::string name;
    };
    const Case cases[] = {
        {"first folder", "Data", "Data\\file.bin"},
        {"deeper folder", "Deep/Linked", "Deep\\Linked\\file.bin"},
        {"through a link even when current", "Same", "Same\\file.bin"},
    };
    const ServedFile first{"first.txt", "current"};
    card_.Write("first.txt", first.content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path link = card_.Root() / c.linked;
        std::filesystem::create_directories(link.parent_path());
        if (!zem::test::MakeLink(outside.Root(), link, true))
            GTEST_SKIP() << "no links can be made here";
        AnswerWithList({first, {c.name, "off the card"}});
        ServeInstead(1, {.body = "BFnew bytes 12"});
        RunSession();
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (1002)", 0}, kFailedBox}));
        EXPECT_EQ(outside.Read("file.bin"), "off the card");
        std::filesystem::remove(link);
    }
    // A changed updater entry below a linked folder: the copy it points at stays.
    outside.Write("updater/zem.exe", "not the card's");
    std::filesystem::create_directory_symlink(outside.Root(), card_.Root() / "Support");
    card_.Write("zem.exe", "zem program v1");
    AnswerWithList({{"Support\\updater\\zem.exe", "zem program v2"}});
    RunSession();
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot create file (1001)", 0}, kFailedBox}));
    EXPECT_EQ(outside.Read("updater/zem.exe"), "not the card's");
    std::filesystem::remove(card_.Root() / "Support");
    std::filesystem::remove_all(outside.Root() / "updater");

    // A link at the staging name is replaced, not written through.
    std::filesystem::create_symlink(outside.Root() / "file.bin", card_.Root() / kStagingPath);
    AnswerWithList({first, {"Data\\file.bin", "new bytes 12"}});
    RunSession();
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(card_.Read("Data/file.bin"), "new bytes 12");
    EXPECT_EQ(outside.Read("file.bin"), "off the card");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.Root()), {}), 1);
}

TEST_F(DownloadLoopTest, VersionStampDecidesWithVerDat) {
    ServedFile stamped{"Data\\v.dat", "installed v3", 1, "stamp-3"};
    // The service's digest is that of another file: the stamp test does not look at it.
    UpdateFileRecord listed = RecordFor(stamped);
    Md5Into("something else", listed.digest);
    for (bool withVerDat : {true, false}) {
        SCOPED_TRACE(withVerDat ? "with ver.dat" : "without ver.dat");
        card_.Write("Data/v.dat", stamped.content);
        platform::DeleteFileAt("ver.dat");
        if (withVerDat) card_.Write("ver.dat", VerDatBytes({RecordFor(stamped)}));
        AnswerWithRecords({listed});
        ServeInstead(0, {.body = "BF" + stamped.content});
        RunSession();
        if (withVerDat) {
            EXPECT_EQ(Boxes(), std::vector<Box>{kUpToDateBox});
            EXPECT_EQ(GetRequests(), std::vector<std::string>{"f=-1"});
        } else {
            EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
            EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=0", "f=-1"}));
            EXPECT_EQ(card_.Read("ver.dat"), VerDatBytes({RecordFor(stamped)}));
        }
    }
}

// The ver.dat written after a download keeps, for a stamped file found current, the digest
// of the card's copy rather than the one the service listed.
TEST_F(DownloadLoopTest, ACurrentStampedFileKeepsItsCardDigestInTheNewVerDat) {
    ServedFile stamped{"Data\\v.dat", "installed v3", 1, "stamp-3"};
    UpdateFileRecord listed = RecordFor(stamped);
    Md5Into("something else", listed.digest);
    card_.Write("Data/v.dat", stamped.content);
    card_.Write("ver.dat", VerDatBytes({RecordFor(stamped)}));
    AnswerWithRecords({listed, RecordFor(readme_)});
    ServeInstead(1, {.body = "BF" + readme_.content});
    RunSession();
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=1", "f=-1"}));
    EXPECT_EQ(card_.Read("ver.dat"), VerDatBytes({RecordFor(stamped), RecordFor(readme_)}));
}

TEST_F(DownloadLoopTest, ChangedUpdaterEntryIsFetchedAloneForTheSelfUpdate) {
    const ServedFile a{"a.txt", "new a"}, b{"b.txt", "new b"};
    const ServedFile updater{"Support\\updater\\zem.exe", "zem program v2"};
    UpdateFileRecord installedA = RecordFor({"a.txt", "old a", 0, "old"});
    for (bool programOnCard : {true, false}) {
        SCOPED_TRACE(programOnCard ? "older zem.exe" : "no zem.exe");
        platform::DeleteFileAt("zem.exe");
        if (programOnCard) card_.Write("zem.exe", "zem program v1");
        card_.Write("a.txt", "old a");
        card_.Write("Support/updater/zem.exe", "zem program v1");
        card_.Write("ver.dat", VerDatBytes({installedA}));
        AnswerWithList({a, updater, b});
        RunSession();

        EXPECT_EQ(Status(), kLoggedIn + "Downloading client udate... \r\n" +
                                Downloaded(updater.name, updater.content.size()));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(restarts_, std::vector<app::HandOver>{app::HandOver::StartUpdaterCopy});
        EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=1", "f=-1"}));
        EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "1/3 Files");
        EXPECT_EQ(card_.Read("Support/updater/zem.exe"), updater.content);
        EXPECT_EQ(card_.Read("a.txt"), "old a");
        EXPECT_FALSE(card_.Exists("b.txt"));
        // The other files stay described as they were, for the new program to judge.
        EXPECT_EQ(card_.Read("ver.dat"),
                  VerDatBytes({installedA, RecordFor(updater), RecordFor(b)}));
    }
}

TEST_F(DownloadLoopTest, CurrentProgramWithAStaleCardCopyIsAnOrdinaryDownload) {
    const ServedFile updater{"Support\\updater\\zem.exe", "zem program v2"};
    card_.Write("zem.exe", updater.content);
    card_.Write("readme.txt", readme_.content);
    card_.Write("Support/updater/zem.exe", "zem program v1");
    AnswerWithList({readme_, updater});
    RunSession();
    EXPECT_EQ(Status(), kLoggedIn + Downloaded(updater.name, updater.content.size()));
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_TRUE(restarts_.empty());
    EXPECT_EQ(card_.Read("Support/updater/zem.exe"), updater.content);
}

}  // namespace
}  // namespace zem::update::test
