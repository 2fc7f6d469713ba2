// The self-update across two processes: the real program in a card folder logs in to a test
// server, receives a new client (by answer 'C' or through the updater entry of a file list),
// starts it with "/e" and ends; the new process takes the name "zem.exe" and logs in again.
// An untrusted client is never started.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "digest/file_digest.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"
#include "tools/client_signing.h"
#include "update/list/update_file_record.h"
#include "update/signed_formats/client_signature.h"

extern char** environ;

namespace zem::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kUpdatePath = "/script/update.php";
constexpr const char* kClientPath = "/client/zem.exe";
constexpr const char* kUpdaterEntry = "Support\\updater\\zem.exe";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every process whose executable lies in `folder` (the test's programs, and nothing else).
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder) {
    std::vector<pid_t> found;
    const std::string prefix = folder.string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string().starts_with(prefix)) found.push_back(std::stoi(name));
    }
    return found;
}

// The list answer with one record: the updater entry for `bytes`.
std::string UpdaterList(const std::string& bytes, const fs::path& scratch) {
    std::ofstream(scratch, std::ios::binary) << bytes;
    update::UpdateFileRecord record{};
    std::memcpy(record.name, kUpdaterEntry, std::strlen(kUpdaterEntry));
    record.size = static_cast<std::uint32_t>(bytes.size());
    EXPECT_TRUE(digest::HashFile(scratch.string(), record.digest).has_value());
    std::string answer = {'L', '\0', '\0', '\1'};
    std::string encoded(update::kRecordBytes, '\0');
    update::EncodeRecord(record, reinterpret_cast<std::uint8_t*>(encoded.data()),
                         update::SizeOrder::BigEndian);
    return answer + encoded;
}

enum class Delivery { ClientAnswer, UpdaterEntry };

class TwoProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZEM_DEV_SIGNING_KEY_FILE).empty())
            GTEST_SKIP() << "built with a vendor key: no client can be signed here";
        program_ = ReadBytes(ZEM_PROGRAM);
        ASSERT_FALSE(program_.empty());
        card_.Write("zem.exe", program_);
        fs::permissions(card_.Root() / "zem.exe", fs::perms::owner_all);
        card_.Write("pass.ini", "serial=SN0042\r\npass=s3cret\r\n");
        ::setenv("ZEM_SERVICE_URL", server_.BaseUrl().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }

    void TearDown() override {
        for (pid_t pid : ProcessesRunningFrom(card_.Root())) ::kill(pid, SIGKILL);
        if (old_ > 0) {
            ::kill(old_, SIGKILL);
            ::waitpid(old_, nullptr, 0);
        }
        ::unsetenv("ZEM_SERVICE_URL");
    }

    // A copy of the program, signed for `version`; unsigned when nothing is given, and then
    // with a few bytes more, so that it differs from the card's "zem.exe" as a new client does.
    std::string NewClient(std::optional<std::uint32_t> version) {
        const fs::path path = scratch_.Root() / "client.bin";
        std::ofstream(path, std::ios::binary) << program_ << (version ? "" : "unsigned");
        if (version) {
            EXPECT_EQ(tools::SignResult::Signed,
                      tools::SignClient(ZEM_DEV_SIGNING_KEY_FILE, path.string(), *version));
        }
        return ReadBytes(path);
    }

    // The first login gets the new client; later ones are refused, which the new program
    // shows and then waits.
    void Serve(Delivery delivery, const std::string& client) {
        const std::string first = delivery == Delivery::ClientAnswer
                                      ? "Client Update: " + server_.Url(kClientPath)
                                      : UpdaterList(client, scratch_.Root() / "list.bin");
        server_.Route(kUpdatePath, [this, first](const ReceivedRequest&) {
            // The request is recorded before it is answered.
            return Reply{.body = Logins().size() == 1 ? first : "I: incorrect serial or password"};
        });
        server_.Route(kClientPath, Reply{.body = client, .contentType = "application/exe"});
        server_.Route("/script/get.php", [client](const ReceivedRequest& request) {
            return Reply{.body = request.Field("f") == "0" ? "BF" + client : ""};
        });
        for (const char* path : {"/script/logsetdir.php", "/script/logupload.php"})
            server_.Route(path, Reply{.body = "OK"});
    }

    void StartOldProgram(const std::vector<std::string>& arguments) {
        const std::string path = (card_.Root() / "zem.exe").string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ASSERT_EQ(0, ::posix_spawn(&old_, path.c_str(), nullptr, nullptr, argv.data(), environ));
    }

    std::optional<int> WaitForOldProgram(std::chrono::milliseconds timeout) {
        int status = 0;
        const bool ended =
            WaitFor([&] { return ::waitpid(old_, &status, WNOHANG) == old_; }, timeout);
        if (!ended) return std::nullopt;
        old_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<ReceivedRequest> Logins() const {
        std::vector<ReceivedRequest> logins;
        for (const auto& request : server_.Requests())
            if (request.path == kUpdatePath) logins.push_back(request);
        return logins;
    }

    // The new client reached the card and the old program acted on it.
    void ExpectHandOver(const std::string& client) {
        // One of the two programs runs nearly all the time (the old one starts the new one
        // first); only a card without either for half a second ends the wait early.
        const auto noneRunning = [&] {
            if (!ProcessesRunningFrom(card_.Root()).empty()) return false;
            std::this_thread::sleep_for(500ms);
            return ProcessesRunningFrom(card_.Root()).empty();
        };
        WaitFor([&] { return Logins().size() >= 2 || noneRunning(); }, 30s);
        ASSERT_EQ(2u, Logins().size()) << "no second login";
        EXPECT_EQ(std::optional<int>(0), WaitForOldProgram(5s)) << "the old program ends";
        const auto logins = Logins();
        EXPECT_EQ("SN0042", logins[1].Field("serial"));
        EXPECT_EQ(ZEM_CLIENT_VERSION_TEXT, logins[1].Field("clientversion"));
        EXPECT_FALSE(logins[1].HasField("batch")) << "the new program runs without /b";
        EXPECT_TRUE(card_.Read("zem.exe") == client) << "the new program took the name";
        EXPECT_FALSE(card_.Exists("new_zem.exe"));
        EXPECT_FALSE(card_.Exists("old_zem.exe"));
        const auto running = ProcessesRunningFrom(card_.Root());
        ASSERT_EQ(1u, running.size());
        EXPECT_EQ(card_.Root() / "zem.exe",
                  fs::read_symlink("/proc/" + std::to_string(running[0]) + "/exe"));
    }

    // The untrusted client was fetched, then removed, and nothing else happened.
    void ExpectRefusal(const char* fetchPath) {
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const auto& request : server_.Requests())
                    if (request.path == fetchPath) return true;
                return false;
            },
            30s));
        ASSERT_TRUE(WaitFor([&] { return !card_.Exists("new_zem.exe"); }, 10s));
        // Time enough for a started client to log in: none may.
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(1u, Logins().size());
        EXPECT_EQ(std::nullopt, WaitForOldProgram(0ms)) << "the old program stays";
        EXPECT_FALSE(card_.Exists("new_zem.exe"));
        EXPECT_TRUE(card_.Read("zem.exe") == program_);
        EXPECT_EQ(std::vector<pid_t>{old_}, ProcessesRunningFrom(card_.Root()));
    }

    CardSandbox scratch_;  // made first: the card's sandbox is the working directory
    CardSandbox card_;
    TestServer server_;
    std::string program_;
    pid_t old_ = -1;
};

TEST_F(TwoProcessTest, ClientAnswerInBatchModeHandsOverToTheSignedClient) {
    const std::string client = NewClient(update::self_update::kClientVersionNumber + 1);
    Serve(Delivery::ClientAnswer, client);
    StartOldProgram({"/b"});
    ExpectHandOver(client);
    EXPECT_EQ("1", Logins()[0].Field("batch"));
}

TEST_F(TwoProcessTest, ClientAnswerWithAnUnsignedClientStartsNothing) {
    const std::string client = NewClient(std::nullopt);
    Serve(Delivery::ClientAnswer, client);
    StartOldProgram({"/e"});  // already "zem.exe": the update starts, no batch end
    ExpectRefusal(kClientPath);
}

TEST_F(TwoProcessTest, UpdaterEntryHandsOverToTheSignedClient) {
    const std::string client = NewClient(update::self_update::kClientVersionNumber + 1);
    Serve(Delivery::UpdaterEntry, client);
    StartOldProgram({"/e"});
    ExpectHandOver(client);
    EXPECT_TRUE(card_.Read("Support/updater/zem.exe") == client);
}

TEST_F(TwoProcessTest, UpdaterEntryWithAnUnsignedClientStartsNothing) {
    const std::string client = NewClient(std::nullopt);
    Serve(Delivery::UpdaterEntry, client);
    StartOldProgram({"/e"});
    ExpectRefusal("/script/get.php");
    EXPECT_TRUE(card_.Read("Support/updater/zem.exe") == client) << "the card's copy stays";
}

}  // namespace
}  // namespace zem::test
