// Log folder entries that only POSIX can hold: names with a backslash or that are not UTF-8,
// and links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/log_upload.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/support/session_settings.h"
#include "tests/support/test_server.h"

namespace zem::device {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class LogUploadPosixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Route(std::string(net::kLogSetDirPath), test::Reply{});
        server_.Route(std::string(net::kLogUploadPath), test::Reply{});
        net::UploadSession = &session_;
        UploadFailed = false;
    }
    void TearDown() override { net::UploadSession = nullptr; }

    void Run() { UploadLogDirectory((card_.Root() / "logs").string(), "*.*"); }
    // "up <name>" for each upload with its two parts, anything else as it came.
    Names Trail() const {
        Names trail;
        for (const test::ReceivedRequest& r : server_.Requests()) {
            if (r.path == net::kLogUploadPath && r.parts.size() == 2)
                trail.push_back("up " + r.parts[1].content);
            else
                trail.push_back(r.method + " " + r.target);
        }
        return trail;
    }

    test::CardSandbox card_;
    test::TestServer server_;
    net::HttpSession session_{test::SessionsAt(server_.BaseUrl())};
};

TEST_F(LogUploadPosixTest, EntriesThatCouldNameAnotherFileAreSkipped) {
    // A backslash reads as a separator in a card path: "..\keep.txt" must not stand for the
    // card's keep.txt beside the log folder.
    card_.Write("keep.txt", "card file");
    card_.Write("logs/..\\keep.txt", "odd log name");
    card_.Write("logs/bad\xff.log", "not UTF-8");
    card_.Write("logs/a.log", "log");
    card_.Write("elsewhere/keep.log", "off the log folder");
    fs::create_directory_symlink(card_.Root() / "elsewhere", card_.Root() / "logs" / "linked");
    fs::create_symlink(card_.Root() / "elsewhere" / "keep.log",
                       card_.Root() / "logs" / "file-link");

    Run();

    EXPECT_EQ(Trail(), Names{"up a.log"});
    EXPECT_EQ(card_.Read("keep.txt"), "card file");
    EXPECT_TRUE(card_.Exists("logs/..\\keep.txt"));
    EXPECT_TRUE(card_.Exists("logs/bad\xff.log"));
    EXPECT_TRUE(card_.Exists("elsewhere/keep.log"));
    EXPECT_TRUE(fs::is_symlink(card_.Root() / "logs" / "linked"));
    EXPECT_TRUE(fs::is_symlink(card_.Root() / "logs" / "file-link"));
    EXPECT_TRUE(UploadFailed);
}

}  // namespace
}  // namespace zem::device
