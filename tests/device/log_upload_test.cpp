#include "device/log_upload.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/support/session_settings.h"
#include "tests/support/test_server.h"
#include "text/utf8.h"

namespace zem::device {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Names = std::vector<std::string>;

const std::string kSetDir(net::kLogSetDirPath);
const std::string kUpload(net::kLogUploadPath);

class LogUploadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Route(kSetDir, test::Reply{});
        server_.Route(kUpload, test::Reply{});
        net::UploadSession = &session_;
        UploadFailed = false;
    }
    void TearDown() override {
        platform::SetFileFaultHook(nullptr);
        net::UploadSession = nullptr;
    }

    std::string LogFolder() const { return (card_.Root() / "logs").string(); }
    void Run(const std::string& pattern = "*.*") { UploadLogDirectory(LogFolder(), pattern); }

    // The requests so far, one line each: "dir=<folder>" for an announcement, "up <name>" for
    // an upload with the two expected parts.
    Names Trail() const {
        Names trail;
        for (const test::ReceivedRequest& r : server_.Requests()) {
            if (r.path == kSetDir) {
                trail.push_back("dir=" + r.Field("dir"));
            } else if (r.path == kUpload && r.parts.size() == 2) {
                trail.push_back("up " + r.parts[1].content);
            } else {
                trail.push_back("unexpected " + r.method + " " + r.target);
            }
        }
        return trail;
    }

    // The entries of a card folder in the order the walk meets them, as "up <name>" lines.
    static Names Listed(const fs::path& folder) {
        Names lines;
        auto entries = platform::ListDirectory(folder.string());
        for (const auto& entry : entries.value()) lines.push_back("up " + entry.name);
        return lines;
    }

    // Answers the upload of the file named `name` by breaking off the transfer.
    void FailUploadOf(const std::string& name) {
        server_.Route(kUpload, [name](const test::ReceivedRequest& r) {
            bool fail = r.parts.size() == 2 && r.parts[1].content == name;
            return fail ? test::Reply{.body = "partial", .cutAfter = 0} : test::Reply{};
        });
    }

    test::CardSandbox card_;
    test::TestServer server_;
    net::HttpSession session_{test::SessionsAt(server_.BaseUrl())};
};

// The drive's logs are the card's only when the program runs from the drive's root, as it does
// on the card; started from a folder below it, the program has no log folder.
TEST_F(LogUploadTest, FolderPathFromModulePath) {
    const std::map<std::string, std::optional<std::string>> cases = {
        {"E:\\zem.exe", "E:\\logs"},
        {"e:/zem.exe", "e:/logs"},
        {"\\\\?\\E:\\zem.exe", "\\\\?\\E:\\logs"},
        {"\\\\host\\share\\zem.exe", "\\\\host\\share\\logs"},
        {"", "D:\\logs_2"},
        {"/media/card/zem.exe", "/media/card/logs"},
        {"/zem.exe", "/logs"},
        {"e:\\tools\\zem.exe", std::nullopt},
        {"M:\\Users\\bob\\Downloads\\zem\\zem.exe", std::nullopt},
        {"\\\\?\\E:\\card\\zem.exe", std::nullopt},
        {"\\\\?\\UNC\\host\\share\\zem.exe", std::nullopt},
        {"\\\\host\\share\\tools\\zem.exe", std::nullopt},
        {"\\\\host\\zem.exe", std::nullopt},
        {"E:zem.exe", std::nullopt},
        {"zem.exe", std::nullopt},
        {"\\zem.exe", std::nullopt},
    };
    for (const auto& [modulePath, folder] : cases) {
        EXPECT_EQ(LogFolderPath(modulePath), folder) << modulePath;
    }
}

TEST_F(LogUploadTest, FoldersThatAreNotWalkedGetNoRequest) {
    card_.Write("keep.txt", "card file");
    card_.Write("logs/a.log", "log");
    for (const std::string& folder : {(card_.Root() / "nope").string(), std::string("."),
                                      std::string("logs\\.."), LogFolder() + "/.."}) {
        SCOPED_TRACE(folder);
        UploadLogDirectory(folder, "*.*");
        EXPECT_EQ(server_.RequestCount(), 0u);
        EXPECT_FALSE(UploadFailed);
        EXPECT_TRUE(card_.Exists("keep.txt"));
        EXPECT_TRUE(card_.Exists("logs/a.log"));
    }
}

// A log folder reached through a link is treated as no log folder: what the link leads to is
// neither sent nor deleted.
TEST_F(LogUploadTest, LogFolderReachedThroughALinkIsLeftAlone) {
    card_.Write("elsewhere/logs/a.log", "not the card's");
    card_.Write("elsewhere/logs/A/b.log", "not the card's");
    if (!zem::test::MakeLink(card_.Root() / "elsewhere" / "logs", card_.Root() / "logs", true) ||
        !zem::test::MakeLink(card_.Root() / "elsewhere", card_.Root() / "card", true)) {
        GTEST_SKIP() << "no links can be made here";
    }
    const std::string root = card_.Root().string();
    for (const std::string& folder :
         {LogFolder(), LogFolder() + "/", std::string("logs"), std::string("card\\logs"),
          root + "/card/logs", root + "/card/logs/A"}) {
        SCOPED_TRACE(folder);
        UploadLogDirectory(folder, "*.*");
        EXPECT_EQ(server_.RequestCount(), 0u);
        EXPECT_FALSE(UploadFailed);
        EXPECT_EQ(card_.Read("elsewhere/logs/a.log"), "not the card's");
        EXPECT_EQ(card_.Read("elsewhere/logs/A/b.log"), "not the card's");
        EXPECT_TRUE(fs::is_symlink(card_.Root() / "logs"));
    }
}

TEST_F(LogUploadTest, EmptyFolderIsRemovedWithoutRequest) {
    fs::create_directory(LogFolder());
    Run();
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_FALSE(card_.Exists("logs"));
    EXPECT_FALSE(UploadFailed);
}

TEST_F(LogUploadTest, FilesAreSentAsFileThenNamePartAndDeleted) {
    // A hidden file and a non-ASCII name go like any other.
    const std::map<std::string, std::string> files = {
        {"tool-0001.log", "first log\r\n"},
        {".hidden", "hidden"},
        {"\xE8\xA8\x98\xE9\x8C\xB2.txt", "\xff\0 log"s},
    };
    for (const auto& [name, contents] : files) card_.Write("logs/" + name, contents);
    Names expected = Listed(LogFolder());

    Run();

    EXPECT_EQ(Trail(), expected);  // no announcement for the log folder itself
    for (const test::ReceivedRequest& r : server_.Requests()) {
        ASSERT_EQ(r.parts.size(), 2u);
        const std::string& name = r.parts[1].content;
        SCOPED_TRACE(name);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.parts[0].name, "file");
        EXPECT_EQ(r.parts[0].fileName, name);
        EXPECT_EQ(r.parts[0].content, files.at(name));
        EXPECT_EQ(r.parts[1].name, "name");
        EXPECT_EQ(r.parts[1].fileName, "");
    }
    EXPECT_FALSE(card_.Exists("logs"));
    EXPECT_FALSE(UploadFailed);
}

TEST_F(LogUploadTest, SubFolderIsAnnouncedBeforeItsFiles) {
    struct Case {
        std::string file;
        Names trail;
        std::string lastAnnouncementBody;  // as sent, form-encoded
    };
    const Case cases[] = {
        {"A/one.log", {"dir=A", "up one.log"}, "dir=A"},
        {"A/B/two.log", {"dir=A", "dir=A/B", "up two.log"}, "dir=A%2FB"},
        {"A b&dir=C/three.log", {"dir=A b&dir=C", "up three.log"}, "dir=A%20b%26dir%3DC"},
        {"\xE8\xA8\x98/four.log", {"dir=\xE8\xA8\x98", "up four.log"}, "dir=%E8%A8%98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        server_.ClearRequests();
        card_.Write("logs/" + c.file, "log");
        Run();
        EXPECT_EQ(Trail(), c.trail);
        std::string body;
        for (const auto& r : server_.Requests()) {
            if (r.path == kSetDir) body = r.body;
        }
        EXPECT_EQ(body, c.lastAnnouncementBody);
        EXPECT_FALSE(card_.Exists("logs"));  // sub-folders first, then the log folder
        EXPECT_FALSE(UploadFailed);
    }
}

// Whatever order the folder gives its entries in, every file reaches the service while its own
// folder is the announced one, including a parent's files that come after a sub-folder.
TEST_F(LogUploadTest, EveryFileGoesUnderItsOwnFolder) {
    const std::map<std::string, std::string> folderOf = {
        {"top1.log", ""}, {"top2.log", ""}, {"top3.log", ""}, {"a1.log", "A"},
        {"a2.log", "A"},  {"c.log", "A/C"}, {"b.log", "B"},
    };
    for (const auto& [name, folder] : folderOf)
        card_.Write("logs/" + (folder.empty() ? "" : folder + "/") + name, name);
    Run();
    std::string current;  // the top folder is the service's folder until something is announced
    std::size_t uploads = 0;
    for (const std::string& line : Trail()) {
        if (line.rfind("dir=", 0) == 0) {
            current = line.substr(4);
        } else {
            ASSERT_EQ(line.rfind("up ", 0), 0u) << line;
            EXPECT_EQ(current, folderOf.at(line.substr(3))) << line;
            ++uploads;
        }
    }
    EXPECT_EQ(uploads, folderOf.size());
    EXPECT_FALSE(card_.Exists("logs"));
    EXPECT_FALSE(UploadFailed);
}

TEST_F(LogUploadTest, AfterAFailedUploadEveryFileIsSentButNoneDeleted) {
    for (const char* name : {"1.log", "2.log", "3.log"})
        card_.Write(std::string("logs/A/") + name, name);
    Names files = Listed(card_.Root() / "logs" / "A");
    FailUploadOf(files[1].substr(3));

    Run();

    Names expected = {"dir=A"};
    expected.insert(expected.end(), files.begin(), files.end());
    EXPECT_EQ(Trail(), expected);
    EXPECT_FALSE(card_.Exists("logs/A/" + files[0].substr(3)));
    EXPECT_TRUE(card_.Exists("logs/A/" + files[1].substr(3)));
    EXPECT_TRUE(card_.Exists("logs/A/" + files[2].substr(3)));
    EXPECT_TRUE(UploadFailed);
}

TEST_F(LogUploadTest, FileIsDeletedOnlyAfterA2xxAnswer) {
    const std::map<int, bool> deletedAfter = {{200, true}, {204, true}, {302, false}, {500, false}};
    for (const auto& [status, deleted] : deletedAfter) {
        SCOPED_TRACE(status);
        UploadFailed = false;
        server_.ClearRequests();
        server_.Route(kUpload,
                      test::Reply{.status = status, .body = status == 204 ? "" : "answer"});
        card_.Write("logs/a.log", "log");
        Run();
        EXPECT_EQ(Trail(), Names{"up a.log"});
        EXPECT_EQ(card_.Exists("logs/a.log"), !deleted);
        EXPECT_EQ(card_.Exists("logs"), !deleted);
        EXPECT_EQ(UploadFailed, !deleted);
    }
}

TEST_F(LogUploadTest, FileThatCannotBeDeletedStopsLaterDeletions) {
    for (const char* name : {"1.log", "2.log", "3.log"})
        card_.Write(std::string("logs/") + name, name);
    Names files = Listed(LogFolder());
    std::string stuck = files[1].substr(3);
    platform::SetFileFaultHook([stuck](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Delete && fs::path(path).filename() == stuck;
    });

    Run();

    EXPECT_EQ(Trail(), files);
    EXPECT_FALSE(card_.Exists("logs/" + files[0].substr(3)));
    EXPECT_TRUE(card_.Exists("logs/" + stuck));
    EXPECT_TRUE(card_.Exists("logs/" + files[2].substr(3)));
    EXPECT_TRUE(UploadFailed);
}

TEST_F(LogUploadTest, WithoutSessionNothingIsSentOrDeleted) {
    net::UploadSession = nullptr;
    card_.Write("logs/a.log", "log");
    card_.Write("logs/A/b.log", "log");
    Run();
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_TRUE(card_.Exists("logs/a.log"));
    EXPECT_TRUE(card_.Exists("logs/A/b.log"));
    EXPECT_TRUE(UploadFailed);
}

TEST_F(LogUploadTest, SessionCookiesGoWithEveryRequest) {
    server_.Route("/login", test::Reply{.headers = {{"Set-Cookie", "sid=s1; Path=/"}}});
    session_.SetNarrowUrl(server_.Url("/login"));
    ASSERT_EQ(session_.Perform(), 0);
    server_.ClearRequests();
    card_.Write("logs/a.log", "log");
    card_.Write("logs/A/b.log", "log");

    Run();

    auto requests = server_.Requests();
    ASSERT_GE(requests.size(), 3u);  // the top folder is named again when a.log follows A
    for (const auto& r : requests) EXPECT_EQ(r.Header("Cookie"), "sid=s1") << r.path;
}

TEST_F(LogUploadTest, PathsOverTheLimitAreSkipped) {
    // Folders of 200 characters, then a file whose name brings the full path to the length
    // under test; "\xC3\xA9" is one character in two bytes.
    std::string folders;
    Names announcements;
    std::size_t fixed = LogFolder().size() + 1;
    for (char letter = 'a'; kMaxLogPathChars - fixed > 250; ++letter) {
        std::string folder(200, letter);
        folders += folder + "/";
        announcements.push_back(
            "dir=" + (announcements.empty() ? "" : announcements.back().substr(4) + "/") + folder);
        fixed += 201;
    }
    struct Case {
        std::string name;
        bool sent;
    };
    const Case cases[] = {
        {std::string(kMaxLogPathChars - fixed, 'f'), true},
        {std::string(kMaxLogPathChars - fixed + 1, 'f'), false},
        {"\xC3\xA9" + std::string(kMaxLogPathChars - fixed - 1, 'f'), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.size());
        UploadFailed = false;
        server_.ClearRequests();
        const std::string file = "logs/" + folders + k.name;
        card_.Write(file, "log");
        Run();
        Names expected = announcements;
        if (k.sent) expected.push_back("up " + k.name);
        EXPECT_EQ(Trail(), expected);
        EXPECT_EQ(card_.Exists(file), !k.sent);
        EXPECT_EQ(card_.Exists("logs"), !k.sent);
        EXPECT_EQ(UploadFailed, !k.sent);
        zem::test::RemoveTree(card_.Root() / "logs");
    }
}

TEST_F(LogUploadTest, FolderTooLongToAnnounceIsSkipped) {
    // Folders of 85 three-byte characters: their form-encoded path outgrows a request body
    // long before the path outgrows the walk's limit.
    std::string name;
    for (int i = 0; i < 85; ++i) name += "\xE8\xA8\x98";
    std::string folders, below;
    std::size_t levels = 0;
    while (("dir=" + net::FormEncode(below)).size() <= net::kMaxBodyBytes) {
        below += (below.empty() ? "" : "/") + name;
        folders += name + "/";
        ++levels;
    }
    const std::string file = "logs/" + folders + "a.log";
    if (text::Utf16Length(LogFolder() + "/" + folders + "a.log") > kMaxLogPathChars) {
        GTEST_SKIP() << "temporary folder too long for this fixture";
    }
    card_.Write(file, "log");

    Run();

    Names trail = Trail();
    EXPECT_EQ(trail.size(), levels - 1);  // every level but the last is announced
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "up a.log"), 0);
    EXPECT_TRUE(card_.Exists(file));
    EXPECT_TRUE(UploadFailed);
}

TEST_F(LogUploadTest, PatternSelectsFilesAndFolders) {
    const Names files = {"a.LOG", "ab.log", "b.txt", "\xE8\xA8\x98.log", "A/c.log"};
    struct Case {
        std::string pattern;
        Names sent;
    };
    const Case cases[] = {
        {"*.log", {"up \xE8\xA8\x98.log", "up a.LOG", "up ab.log"}},
        {"?.log", {"up \xE8\xA8\x98.log", "up a.LOG"}},
        {"*", {"dir=A", "up \xE8\xA8\x98.log", "up a.LOG", "up ab.log", "up b.txt", "up c.log"}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.pattern);
        std::sort(c.sent.begin(), c.sent.end());
        UploadFailed = false;
        server_.ClearRequests();
        for (const std::string& file : files) card_.Write("logs/" + file, "log");
        Run(c.pattern);
        Names trail = Trail();
        // Where a top-level file follows A, the top folder is named again ("dir="); the order
        // of the walk is the file system's, so that line is left out here.
        std::erase(trail, "dir=");
        std::sort(trail.begin(), trail.end());
        EXPECT_EQ(trail, c.sent);
        EXPECT_TRUE(card_.Exists("logs/b.txt") == (c.pattern != "*"));
    }
}

}  // namespace
}  // namespace zem::device
