// The self-update in one process: staging the updater copy, the window's WM_RESTART_CLIENT
// through the headless main window, and the new program's rename to "zem.exe", with real
// files in a card sandbox.
#include "update/self_update/stage.h"
#include "update/self_update/start.h"
#include "update/self_update/swap.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/exit_codes.h"
#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "app/window_messages.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui/headless/headless_ui.h"
#include "program/program_jobs.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tools/client_signing.h"

namespace zem::update::self_update {
namespace {

using namespace std::chrono_literals;
using platform::FileOp;
using Clock = std::chrono::steady_clock;

// An Ed25519 key pair made with OpenSSL; the private key is written as PEM.
struct TestKey {
    std::string pemPath;
    std::string publicHex;
};

TestKey MakeKey(const test::CardSandbox& card, const std::string& pemName) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* pem = nullptr;
    const long pemSize = BIO_get_mem_data(bio.get(), &pem);
    card.Write(pemName, std::string(pem, static_cast<std::size_t>(pemSize)));
    unsigned char raw[32];
    std::size_t rawSize = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize);
    std::string hex;
    for (std::size_t i = 0; i < rawSize; ++i) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[raw[i] >> 4];
        hex += kDigits[raw[i] & 15];
    }
    return {(card.Root() / pemName).string(), hex};
}

std::string ClientBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// Fails `op` on the file at card path `cardPath` only.
// Fails `op` on the file the first `times` attempts, every attempt when `times` is negative.
platform::FileFaultHook FailOn(FileOp op, const std::string& cardPath, int times = -1) {
    const std::string native = platform::NativePath(cardPath);
    auto left = std::make_shared<int>(times);
    return [op, native, left](FileOp seen, const std::string& path) {
        if (seen != op || path != native || *left == 0) return false;
        if (*left > 0) --*left;
        return true;
    };
}

struct Fault {
    FileOp op;
    const char* cardPath;
    int times = -1;
};

class SelfUpdateTest : public ::testing::Test {
  protected:
    SelfUpdateTest() { app::SetUiLanguageIdForTesting(0x0409); }
    ~SelfUpdateTest() override {
        platform::SetFileFaultHook(nullptr);
        app::SetUiLanguageIdForTesting(0);
    }

    bool IsExecutable(const std::string& relative) const {
        return test::IsExecutableFile(card_.Root() / relative);
    }

    test::CardSandbox card_;
    platform::headless::Harness harness_;
};

// ---- StageUpdaterCopy

TEST_F(SelfUpdateTest, StageUpdaterCopyResultsAndMessages) {
    struct Case {
        const char* name;
        std::optional<std::size_t> copySize;  // nothing: no updater copy
        std::optional<Fault> fault;
        Staging result;
        const char* message;  // nullptr: no box
    };
    const Case cases[] = {
        {"missing copy", std::nullopt, std::nullopt, Staging::NoCopy, nullptr},
        {"empty copy", 0, std::nullopt, Staging::ShortRead, nullptr},
        {"copy cannot be opened", 64, Fault{FileOp::Open, kUpdaterCopyName}, Staging::OpenFailed,
         "Cannot create file (1)"},
        {"new client cannot be created", 64, Fault{FileOp::Open, kNewClientName},
         Staging::OpenFailed, "Cannot create file (2)"},
        {"read fails", 64, Fault{FileOp::Read, kUpdaterCopyName}, Staging::ShortRead, nullptr},
        {"write fails", 64, Fault{FileOp::Write, kNewClientName}, Staging::ShortWrite, nullptr},
        {"flush fails", 64, Fault{FileOp::Close, kNewClientName}, Staging::ShortWrite, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetFileFaultHook(nullptr);
        std::filesystem::remove_all(card_.Root() / "Support");
        std::filesystem::remove(card_.Root() / kNewClientName);
        if (c.copySize) card_.Write("Support/updater/zem.exe", ClientBytes(*c.copySize));
        if (c.fault) platform::SetFileFaultHook(FailOn(c.fault->op, c.fault->cardPath));
        const std::size_t boxesBefore = harness_.MessageBoxes().size();

        EXPECT_EQ(c.result, StageUpdaterCopy());

        const auto boxes = harness_.MessageBoxes();
        ASSERT_EQ(boxesBefore + (c.message ? 1 : 0), boxes.size());
        if (c.message) {
            EXPECT_EQ(c.message, boxes.back().text);
            EXPECT_EQ(platform::kMbOk, boxes.back().flags);
        }
        EXPECT_FALSE(card_.Exists(kNewClientName)) << "no partial client is left";
    }
}

TEST_F(SelfUpdateTest, StageUpdaterCopyReplacesAnOldNewClientWithAnExactCopy) {
    // Larger than the copy buffer, and not a multiple of it.
    const std::string client = ClientBytes((1 << 20) * 2 + 12345);
    card_.Write("Support/updater/zem.exe", client);
    card_.Write(kNewClientName, std::string(5 << 20, 'x'));

    EXPECT_EQ(Staging::Staged, StageUpdaterCopy());

    EXPECT_TRUE(card_.Read(kNewClientName) == client);
    EXPECT_TRUE(card_.Read("Support/updater/zem.exe") == client);
    EXPECT_TRUE(harness_.MessageBoxes().empty());
}

TEST_F(SelfUpdateTest, StageUpdaterCopyNeverWritesThroughWhatIsAtTheNewClientName) {
    namespace fs = std::filesystem;
    const std::string client = ClientBytes(4096);
    const fs::path target = card_.Root() / "elsewhere" / "victim";
    struct Case {
        const char* name;
        bool targetExists;
        bool folderInTheWay;  // a folder at the name cannot be removed
        Staging result;
    };
    const Case cases[] = {
        {"link to a file", true, false, Staging::Staged},
        {"dangling link", false, false, Staging::Staged},
        {"folder", false, true, Staging::OpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(card_.Root() / kNewClientName);
        fs::remove_all(card_.Root() / "elsewhere");
        card_.Write("Support/updater/zem.exe", client);
        if (c.targetExists) card_.Write("elsewhere/victim", "not the card's");
        if (c.folderInTheWay) {
            fs::create_directory(card_.Root() / kNewClientName);
        } else {
            fs::create_directories(target.parent_path());
            if (!zem::test::MakeLink(target, card_.Root() / kNewClientName, false))
                GTEST_SKIP() << "no links can be made here";
        }
        const std::size_t boxesBefore = harness_.MessageBoxes().size();

        EXPECT_EQ(c.result, StageUpdaterCopy());

        if (c.targetExists) {
            EXPECT_TRUE(card_.Read("elsewhere/victim") == "not the card's") << "written through";
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
        const auto boxes = harness_.MessageBoxes();
        if (c.result == Staging::Staged) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(card_.Root() / kNewClientName)));
            EXPECT_TRUE(card_.Read(kNewClientName) == client);
            EXPECT_EQ(boxesBefore, boxes.size());
        } else {
            ASSERT_EQ(boxesBefore + 1, boxes.size());
            EXPECT_EQ("Cannot create file (2)", boxes.back().text);
        }
    }
}

// ---- FinishClientSwap

TEST_F(SelfUpdateTest, FinishClientSwapWithRealFiles) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::string modulePath;  // "{root}" stands for the card folder
        Files before;
        std::optional<Fault> fault;
        Files after;
        // What it waits for before it gives up: nothing, the 500 ms of the renames, or the
        // 3 s in which the old program's file may still be held.
        enum class Waits { Nothing, RenameBudget, DeleteBudget } waits;
    };
    using enum Case::Waits;
    const Files pair = {{"zem.exe", "old"}, {"new_zem.exe", "new"}};
    const Case cases[] = {
        {"already zem.exe", "{root}/zem.exe", pair, std::nullopt, pair, Nothing},
        {"too short a path",
         "a.exe",
         {{"zem.exe", "old"}, {"a.exe", "new"}},
         std::nullopt,
         {{"zem.exe", "old"}, {"a.exe", "new"}},
         Nothing},
        {"normal swap", "{root}/new_zem.exe", pair, std::nullopt, {{"zem.exe", "new"}}, Nothing},
        {"path with backslashes",
         "C:\\card\\new_zem.exe",
         pair,
         std::nullopt,
         {{"zem.exe", "new"}},
         Nothing},
        {"left-over old_zem.exe",
         "{root}/new_zem.exe",
         {{"zem.exe", "old"}, {"new_zem.exe", "new"}, {"old_zem.exe", "older"}},
         std::nullopt,
         {{"zem.exe", "old"}, {"new_zem.exe", "new"}, {"old_zem.exe", "older"}},
         RenameBudget},
        {"no zem.exe to move",
         "{root}/new_zem.exe",
         {{"new_zem.exe", "new"}},
         std::nullopt,
         {{"new_zem.exe", "new"}},
         RenameBudget},
        {"second rename fails", "{root}/new_zem.exe", pair, Fault{FileOp::Rename, kNewClientName},
         pair, RenameBudget},
        {"old_zem.exe cannot be deleted",
         "{root}/new_zem.exe",
         pair,
         Fault{FileOp::Delete, kOldClientName},
         {{"zem.exe", "new"}, {"old_zem.exe", "old"}},
         DeleteBudget},
        {"old_zem.exe held while the old program ends",
         "{root}/new_zem.exe",
         pair,
         Fault{FileOp::Delete, kOldClientName, 3},
         {{"zem.exe", "new"}},
         Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetFileFaultHook(nullptr);
        for (const auto& entry : std::filesystem::directory_iterator(card_.Root()))
            std::filesystem::remove_all(entry.path());
        for (const auto& [name, bytes] : c.before) card_.Write(name, bytes);
        if (c.fault)
            platform::SetFileFaultHook(FailOn(c.fault->op, c.fault->cardPath, c.fault->times));
        std::string modulePath = c.modulePath;
        if (modulePath.starts_with("{root}")) modulePath.replace(0, 6, card_.Root().string());

        const auto start = Clock::now();
        FinishClientSwap(modulePath);
        const auto elapsed = Clock::now() - start;

        Files after;
        for (const auto& entry : std::filesystem::directory_iterator(card_.Root()))
            after[entry.path().filename().string()] =
                card_.Read(test::Utf8(entry.path().filename()));
        EXPECT_EQ(c.after, after);
        // The budgets are counted on the system's tick, which moves in steps of its timer (up
        // to about 16 ms on Windows) and need not agree with this clock to the millisecond.
        constexpr auto kTickStep = 20ms;
        if (c.waits == RenameBudget) {
            EXPECT_GE(elapsed, 500ms - kTickStep);
            EXPECT_LT(elapsed, 2s);
        } else if (c.waits == DeleteBudget) {
            EXPECT_GE(elapsed, 3000ms - kTickStep);
            EXPECT_LT(elapsed, 5s);
        } else {
            EXPECT_LT(elapsed, 400ms);
        }
    }
}

// ---- A hand-over through the main window

class RestartClientTest : public SelfUpdateTest {
  protected:
    RestartClientTest() : key_(MakeKey(card_, "vendor.pem")) {}

    // The program's jobs, with the window's check bound to the test's key.
    app::MainWindowJobs Jobs() const {
        app::MainWindowJobs jobs = program::ProgramJobs();
        const ClientTrust trust{key_.publicHex, kClientVersionNumber};
        jobs.startNewClient = [trust](app::MainWindow& window, app::HandOver handOver) {
            StartNewClient(window, handOver, trust);
        };
        return jobs;
    }

    void WriteSignedClient(const std::string& relative, const TestKey& key,
                           std::uint32_t version) const {
        card_.Write(relative, ClientBytes(3000));
        ASSERT_EQ(tools::SignResult::Signed,
                  tools::SignClient(key.pemPath, (card_.Root() / relative).string(), version));
    }

    // Posts from another thread, as the worker does, and pumps until the window ended or
    // `wait` passed. Returns the time until it ended.
    std::optional<Clock::duration> PostRestart(platform::headless::OpenDialog& window,
                                               platform::WParam wParam,
                                               std::chrono::milliseconds wait = 3s,
                                               platform::LParam lParam = 0) {
        const auto start = Clock::now();
        std::thread([handle = window.Handle(), wParam, lParam] {
            handle.Post(app::WM_RESTART_CLIENT, wParam, lParam);
        }).join();
        if (!harness_.PumpUntil([&] { return window.Ended(); }, wait)) return std::nullopt;
        return Clock::now() - start;
    }

    TestKey key_;
};

TEST_F(RestartClientTest, ZeroEndsTheDialogAfterThePauseStartingNothing) {
    card_.Write(kNewClientName, ClientBytes(100));  // present, but not asked for
    app::CPlovikDlg dialog(program::ProgramJobs());
    auto window = harness_.Open(dialog);

    const auto ended = PostRestart(window, 0);

    ASSERT_TRUE(ended.has_value());
    EXPECT_GE(*ended, 200ms);
    EXPECT_EQ(0, window.Result());
    EXPECT_TRUE(harness_.ProgramStarts().empty());
    EXPECT_TRUE(card_.Exists(kNewClientName));
}

TEST_F(RestartClientTest, SignedNewClientIsStartedWithSwitchEAndTheWindowEnds) {
    WriteSignedClient(kNewClientName, key_, kClientVersionNumber + 1);
    app::CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);

    const auto ended = PostRestart(window, 1);

    ASSERT_TRUE(ended.has_value());
    EXPECT_GE(*ended, 200ms);
    EXPECT_EQ(0, window.Result());
    const auto starts = harness_.ProgramStarts();
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(kNewClientName, starts[0].program);
    EXPECT_EQ(std::vector<std::string>{"/e"}, starts[0].arguments);
    EXPECT_EQ(platform::CurrentDirectory(), starts[0].workingDirectory);
    EXPECT_TRUE(IsExecutable(kNewClientName));
    EXPECT_TRUE(harness_.MessageBoxes().empty());
}

TEST_F(RestartClientTest, UntrustedNewClientIsDeletedReportedAndNotStarted) {
    const TestKey stranger = MakeKey(card_, "stranger.pem");
    struct Case {
        const char* name;
        platform::WParam wParam;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"unsigned", 1, [&] { card_.Write(kNewClientName, ClientBytes(3000)); }},
        {"signed by another key", 1,
         [&] { WriteSignedClient(kNewClientName, stranger, kClientVersionNumber + 1); }},
        {"older than this program", 1,
         [&] { WriteSignedClient(kNewClientName, key_, kClientVersionNumber - 1); }},
        {"signature cut off", 1,
         [&] {
             WriteSignedClient(kNewClientName, key_, kClientVersionNumber + 1);
             std::filesystem::resize_file(card_.Root() / kNewClientName, 3000);
         }},
        {"unknown wParam", 7, [&] { card_.Write(kNewClientName, ClientBytes(3000)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        app::CPlovikDlg dialog(Jobs());
        auto window = harness_.Open(dialog);
        const std::size_t boxesBefore = harness_.MessageBoxes().size();

        EXPECT_FALSE(PostRestart(window, c.wParam, 400ms).has_value()) << "the window stays";

        EXPECT_TRUE(harness_.ProgramStarts().empty());
        EXPECT_FALSE(card_.Exists(kNewClientName));
        const auto boxes = harness_.MessageBoxes();
        ASSERT_EQ(boxesBefore + 1, boxes.size());
        EXPECT_EQ(app::GetMessageText(82), boxes.back().text);
        EXPECT_EQ("The downloaded program could not be verified and was not started",
                  boxes.back().text);
        EXPECT_EQ(platform::kMbOk | platform::kMbIconError, boxes.back().flags);
        // The batch run's end then closes the window, and not as a success.
        ASSERT_TRUE(PostRestart(window, 0).has_value());
        EXPECT_EQ(static_cast<int>(app::kExitUpdateFailed), window.Result());
    }
}

TEST_F(RestartClientTest, TwoStagesTheUpdaterCopyThenStartsIt) {
    WriteSignedClient("Support/updater/zem.exe", key_, kClientVersionNumber);
    app::CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);

    ASSERT_TRUE(PostRestart(window, 2).has_value());

    EXPECT_TRUE(card_.Read(kNewClientName) == card_.Read("Support/updater/zem.exe"));
    const auto starts = harness_.ProgramStarts();
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(kNewClientName, starts[0].program);
    EXPECT_EQ(std::vector<std::string>{"/e"}, starts[0].arguments);
}

TEST_F(RestartClientTest, TwoStartsNothingWhenStagingFailsOrTheCopyIsUntrusted) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"no updater copy", [] {}, 0},
        {"empty updater copy", [&] { card_.Write("Support/updater/zem.exe", ""); }, 0},
        {"unsigned updater copy",
         [&] { card_.Write("Support/updater/zem.exe", ClientBytes(3000)); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(card_.Root() / "Support");
        c.prepare();
        app::CPlovikDlg dialog(Jobs());
        auto window = harness_.Open(dialog);
        const std::size_t boxesBefore = harness_.MessageBoxes().size();

        EXPECT_FALSE(PostRestart(window, 2, 400ms).has_value()) << "the window stays";

        EXPECT_TRUE(harness_.ProgramStarts().empty());
        EXPECT_FALSE(card_.Exists(kNewClientName));
        EXPECT_EQ(boxesBefore + c.boxes, harness_.MessageBoxes().size());
        ASSERT_TRUE(PostRestart(window, 0).has_value());
        EXPECT_EQ(static_cast<int>(app::kExitUpdateFailed), window.Result());
    }
}

TEST_F(RestartClientTest, ZeroEndsTheDialogWithTheBatchRunsCode) {
    for (const unsigned code : {app::kExitDone, app::kExitUpdateFailed, app::kExitLoginRefused}) {
        app::CPlovikDlg dialog(program::ProgramJobs());
        auto window = harness_.Open(dialog);
        ASSERT_TRUE(PostRestart(window, 0, 3s, static_cast<platform::LParam>(code)).has_value());
        EXPECT_EQ(static_cast<int>(code), window.Result());
    }
}

}  // namespace
}  // namespace zem::update::self_update
