// The manual download through the main window's button, on the real worker thread, against a
// test server on loopback, with the headless UI answering the save dialog.
#include "device/manual_download.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "app/progress_board.h"
#include "app/window_messages.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "platform/ui/headless/headless_ui.h"
#include "platform/window_handle.h"
#include "program/program_jobs.h"
#include "res/control_ids.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"

namespace zem::device {
namespace {

namespace fs = std::filesystem;
using namespace res;
using Texts = std::vector<std::string>;

const std::string kManualRoute(net::kManualPath);
const std::string kPdfRoute = "/docs/manual.pdf";

// Status lines as the window shows them.
const std::string kConnecting = "Connecting to server...";
const std::string kOk = " OK\r\n\r\n";
const std::string kError = " Error\r\n\r\n";
const std::string kDownloading = "Downloading user manual...";
const std::string kSavedAs = "User manual:\r\n  * ";
const std::string kSaveFailed = "User manual downloaded failed: Error";
const std::string kUpToDownload = kConnecting + kOk + kDownloading;

std::string Pdf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = test::PatternByte(i);
    return bytes;
}

template <typename T>
std::vector<T> Since(const std::vector<T>& records, std::size_t first) {
    return std::vector<T>(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
}

// What one press of the button left behind.
struct Outcome {
    std::string status;
    Texts boxes{};
    std::vector<platform::headless::SaveDialogRecord> saveDialogs{};
    Texts opened{};
    std::string counter;
    bool counterShown = false;
    std::pair<int, int> barRange;
    int barPos = 0;
};

class ManualDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::SetUiLanguageIdForTesting(0x0409);
        zem::test::SetEnvironment("ZEM_SERVICE_URL", server_.BaseUrl());
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            zem::test::UnsetEnvironment(name);
        fs::create_directory(Staging());
        zem::test::UseTempDirectory(env_, Staging());
        ServeManual(Pdf(300 * 1024));
    }
    void TearDown() override {
        platform::SetFileFaultHook(nullptr);
        zem::test::UnsetEnvironment("ZEM_SERVICE_URL");
        app::SetUiLanguageIdForTesting(0);
    }

    // The user's temporary directory during the test, where the PDF is held.
    fs::path Staging() const { return card_.Root() / "tmp"; }
    bool StagingEmpty() const { return fs::is_empty(Staging()); }
    std::string Target(const std::string& name = "saved.pdf") const {
        return (card_.Root() / name).string();
    }

    void ServeManual(const std::string& pdf) {
        server_.Route(kManualRoute, test::Reply{.body = "PDF AT: " + server_.Url(kPdfRoute)});
        server_.Route(kPdfRoute, test::Reply{.body = pdf, .contentType = "application/pdf"});
    }

    // Presses "Download user manual" with these credentials and waits for the job to end.
    // The outcome holds only what this press brought about.
    Outcome Press(const std::string& serial = "SN-1", const std::string& password = "p&w=d") {
        const std::size_t boxesBefore = harness_.MessageBoxes().size();
        const std::size_t dialogsBefore = harness_.SaveDialogs().size();
        const std::size_t opensBefore = harness_.ShellOpens().size();
        app::CPlovikDlg dialog(program::ProgramJobs());
        auto window = harness_.Open(dialog);
        EXPECT_TRUE(window.Type(IDC_SERIAL, serial));
        EXPECT_TRUE(window.Type(IDC_PASSWORD, password));
        EXPECT_TRUE(window.Click(IDC_DOWNLOAD_MANUAL));
        EXPECT_FALSE(window.Enabled(IDC_DOWNLOAD_MANUAL));
        EXPECT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_DOWNLOAD_MANUAL); }));
        Outcome outcome{
            .status = window.Text(IDC_STATUS),
            .saveDialogs = Since(harness_.SaveDialogs(), dialogsBefore),
            .counter = window.Text(IDC_COUNTER_TEXT),
            .counterShown = window.Visible(IDC_COUNTER_BAR) && window.Visible(IDC_COUNTER_TEXT),
            .barRange = window.Range(IDC_COUNTER_BAR),
            .barPos = window.Pos(IDC_COUNTER_BAR),
        };
        for (const auto& box : Since(harness_.MessageBoxes(), boxesBefore)) {
            EXPECT_EQ(platform::kMbOk, box.flags) << box.text;  // OK, no icon
            outcome.boxes.push_back(box.text);
        }
        for (const auto& open : Since(harness_.ShellOpens(), opensBefore))
            outcome.opened.push_back(open.target);
        return outcome;
    }

    test::CardSandbox card_;
    test::TestServer server_;
    platform::headless::Harness harness_;
    zem::test::ScopedEnvironment env_;
};

TEST_F(ManualDownloadTest, SavesWhereTheUserSaidOpensItAndReportsEachStep) {
    const std::string pdf = Pdf(300 * 1024);
    card_.Write("saved.pdf", "an older copy");
    harness_.AnswerSaveDialog(Target());
    Outcome outcome = Press();

    EXPECT_EQ(kUpToDownload + kOk + kSavedAs + "saved.pdf", outcome.status);
    EXPECT_EQ(Texts{}, outcome.boxes);
    EXPECT_EQ(pdf, card_.Read("saved.pdf"));
    EXPECT_EQ(Texts{Target()}, outcome.opened);
    EXPECT_TRUE(StagingEmpty());
    EXPECT_EQ(card_.Root(), fs::current_path());

    ASSERT_EQ(1u, outcome.saveDialogs.size());
    const platform::SaveFileRequest& asked = outcome.saveDialogs[0].request;
    EXPECT_EQ("manual.pdf", asked.defaultName);
    EXPECT_EQ("PDF Document (*.pdf)|*.pdf||", asked.filter);
    EXPECT_EQ("pdf", asked.defaultExtension);
    EXPECT_TRUE(asked.promptOverwrite);
    EXPECT_TRUE(asked.keepWorkingDirectory);
    EXPECT_EQ(platform::UserDocumentsFolder(), asked.initialFolder);  // not the card

    EXPECT_TRUE(outcome.counterShown);
    EXPECT_EQ("300/300 KB", outcome.counter);
    EXPECT_EQ(std::pair(1, 300), outcome.barRange);
    EXPECT_EQ(300, outcome.barPos);

    const auto requests = server_.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ(kManualRoute, requests[0].path);
    EXPECT_EQ("serial=SN%2D1&pwd=p%26w%3Dd", requests[0].body);  // one value each
    EXPECT_EQ("GET", requests[1].method);
    EXPECT_EQ(kPdfRoute, requests[1].path);
}

TEST_F(ManualDownloadTest, EmptyPdfIsWrittenAndOpened) {
    ServeManual("");
    harness_.AnswerSaveDialog(Target());
    Outcome outcome = Press();
    EXPECT_EQ(kUpToDownload + kOk + kSavedAs + "saved.pdf", outcome.status);
    EXPECT_EQ(0, platform::FileSize64(Target()));
    EXPECT_EQ(Texts{Target()}, outcome.opened);
    EXPECT_EQ(Texts{}, outcome.boxes);
}

TEST_F(ManualDownloadTest, CancelledSaveDropsTheDownloadSilently) {
    Outcome outcome = Press();  // no answer scripted: the dialog is cancelled
    EXPECT_EQ(1u, outcome.saveDialogs.size());
    EXPECT_EQ(kUpToDownload, outcome.status);
    EXPECT_EQ(Texts{}, outcome.boxes);
    EXPECT_EQ(Texts{}, outcome.opened);
    EXPECT_TRUE(StagingEmpty());
}

// The shell's "open" would run a program: only a file saved as a PDF is opened. A name typed
// without an extension is saved as a PDF.
TEST_F(ManualDownloadTest, OnlyAFileSavedAsPdfIsOpened) {
    const struct {
        const char* typed;
        const char* saved;
        bool opened;
    } cases[] = {{"setup.exe", "setup.exe", false},
                 {"Manual.PDF", "Manual.PDF", true},
                 {"handbook", "handbook.pdf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        harness_.AnswerSaveDialog(Target(c.typed));
        Outcome outcome = Press();
        EXPECT_EQ(kUpToDownload + kOk + kSavedAs + c.saved, outcome.status);
        EXPECT_EQ(Pdf(300 * 1024), card_.Read(c.saved));
        EXPECT_FALSE(c.typed != std::string(c.saved) && card_.Exists(c.typed));
        EXPECT_EQ(c.opened ? Texts{Target(c.saved)} : Texts{}, outcome.opened);
        EXPECT_EQ(Texts{}, outcome.boxes);
    }
}

// Every way the job can stop before the save dialog: the status box and the message boxes.
TEST_F(ManualDownloadTest, FailuresBeforeTheSaveDialog) {
    const std::string longUrl = "http://127.0.0.1:1/" + std::string(net::kMaxUrlBytes, 'x');
    struct Case {
        const char* name;
        std::string password = "pw";
        std::optional<test::Reply> answer{};  // the manual request's reply
        std::optional<test::Reply> pdf{};     // the PDF's reply
        std::function<void(const fs::path& staging)> arrange{};
        std::string status;
        Texts boxes;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {.name = "empty password",
         .password = "",
         .status = "",
         .boxes = {"Need User ID and Password"},
         .requests = 0},
        {.name = "request cut off",
         .answer = test::Reply{.body = "PDF AT: http://x/y.pdf", .cutAfter = 3},
         .status = kConnecting + kError,
         .boxes = {"Cannot connect to server"},
         .requests = 1},
        {.name = "one-byte reply",
         .answer = test::Reply{.body = "P"},
         .status = kConnecting + kError,
         .boxes = {"Invalid Response from server"},
         .requests = 1},
        {.name = "another scheme",
         .answer = test::Reply{.body = "PDF AT: https://x/y.pdf"},
         .status = kConnecting + kOk,
         .boxes = {"Invalid Response from server"},
         .requests = 1},
        {.name = "error page",
         .answer = test::Reply{.status = 500, .body = "Internal error"},
         .status = kConnecting + kOk,
         .boxes = {"Invalid Response from server"},
         .requests = 1},
        {.name = "PDF cut off",
         .pdf = test::Reply{.body = Pdf(4096), .cutAfter = 1000},
         .status = kUpToDownload + kError,
         .boxes = {"Error downloading data"},
         .requests = 2},
        {.name = "PDF answered with an error page",
         .pdf = test::Reply{.status = 404, .body = "Not found"},
         .status = kUpToDownload + kError,
         .boxes = {"Error downloading data"},
         .requests = 2},
        {.name = "URL longer than a session holds",
         .answer = test::Reply{.body = "PDF AT: " + longUrl},
         .status = kUpToDownload + kError,
         .boxes = {"Error downloading data"},
         .requests = 1},
        {.name = "no temporary directory",
         .arrange = [](const fs::path& staging) { fs::remove(staging); },
         .status = kUpToDownload + kError,
         .boxes = {"Memory Error"},
         .requests = 1},
        {.name = "holding file cannot be written",
         .arrange =
             [](const fs::path& staging) {
                 std::string folder = staging.string();
                 platform::SetFileFaultHook([folder](platform::FileOp op, const std::string& p) {
                     return op == platform::FileOp::Write && p.starts_with(folder);
                 });
             },
         .status = kUpToDownload + kError,
         .boxes = {"Memory Error"},
         .requests = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeManual(Pdf(4096));
        if (c.answer) server_.Route(kManualRoute, *c.answer);
        if (c.pdf) server_.Route(kPdfRoute, *c.pdf);
        fs::create_directories(Staging());
        if (c.arrange) c.arrange(Staging());
        server_.ClearRequests();

        Outcome outcome = Press("SN-1", c.password);
        EXPECT_EQ(c.status, outcome.status);
        EXPECT_EQ(c.boxes, outcome.boxes);
        EXPECT_EQ(c.requests, server_.RequestCount());
        EXPECT_EQ(0u, outcome.saveDialogs.size());
        EXPECT_FALSE(card_.Exists("saved.pdf"));
        if (fs::exists(Staging())) {
            EXPECT_TRUE(StagingEmpty());
        }
        platform::SetFileFaultHook(nullptr);
    }
}

// The chosen file cannot take the PDF. When the holding file cannot simply be renamed (another
// file system), the PDF is copied, and a copy that fails part-way leaves no truncated manual.
TEST_F(ManualDownloadTest, FailuresAtTheChosenFile) {
    using platform::FileOp;
    const std::string pdf = Pdf(200 * 1024);
    struct Case {
        const char* name;
        std::string target;
        std::vector<FileOp> targetFaults;  // besides the failed rename
        bool saved;
        std::optional<std::string> left;  // what the target holds afterwards
    };
    const std::string existing = "an older copy";
    const std::vector<Case> cases = {
        {"folder missing", Target("missing/saved.pdf"), {}, false, std::nullopt},
        {"copied across", Target(), {}, true, pdf},
        {"target not opened", Target(), {FileOp::Open}, false, existing},
        {"write fails", Target(), {FileOp::Write}, false, std::nullopt},
        {"close fails", Target(), {FileOp::Close}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeManual(pdf);
        card_.Write("saved.pdf", existing);
        const std::string staging = Staging().string();
        const bool renameFails = c.target == Target();
        platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
            if (op == FileOp::Rename) return renameFails && path.starts_with(staging);
            if (path != c.target) return false;
            return std::find(c.targetFaults.begin(), c.targetFaults.end(), op) !=
                   c.targetFaults.end();
        });
        harness_.AnswerSaveDialog(c.target);

        Outcome outcome = Press();
        platform::SetFileFaultHook(nullptr);
        if (c.saved) {
            EXPECT_EQ(kUpToDownload + kOk + kSavedAs + "saved.pdf", outcome.status);
            EXPECT_EQ(Texts{}, outcome.boxes);
            EXPECT_EQ(Texts{c.target}, outcome.opened);
        } else {
            EXPECT_EQ(kUpToDownload + kError + kSaveFailed, outcome.status);
            EXPECT_EQ(Texts{"File cannot be saved"}, outcome.boxes);
            EXPECT_EQ(Texts{}, outcome.opened);
        }
        EXPECT_EQ(c.left.has_value(), fs::exists(c.target));
        if (c.left) {
            EXPECT_EQ(*c.left, card_.Read("saved.pdf"));
        }
        EXPECT_TRUE(StagingEmpty());
    }
}

TEST(DefaultManualFileNameTest, LastSegmentOfAtLeastThreeBytes) {
    const std::string x95(95, 'x');
    std::string ja120, ja95;
    for (int i = 0; i < 120; ++i) ja120 += "説";
    for (int i = 0; i < 95; ++i) ja95 += "説";
    std::string wide60, wide47;  // characters of two UTF-16 units each
    for (int i = 0; i < 60; ++i) wide60 += "\xF0\x9F\x93\x98";
    for (int i = 0; i < 47; ++i) wide47 += "\xF0\x9F\x93\x98";
    const struct {
        std::string answer;
        std::string name;
    } cases[] = {
        {"PDF AT: http://h/docs/manual.pdf", "manual.pdf"},
        {"PDF AT: http://h/docs/abc", "abc"},
        {"PDF AT: http://h/docs/ab", "docs/ab"},
        {"PDF AT: http://h/docs/a", "docs/a"},
        {"PDF AT: http://h/docs/", "docs/"},
        {"PDF AT: http://hh", "/hh"},
        {"PDF AT: http://h", "PDF AT: http://h"},
        {"PDF AT: http://", "PDF AT: http://"},
        {"no slash at all", "no slash at all"},
        {"PDF AT: http://h/m/a\xFF.pdf", "a\xEF\xBF\xBD.pdf"},
        // Longer than 99 UTF-16 units: cut before the extension.
        {"PDF AT: http://h/" + std::string(150, 'x') + ".pdf", x95 + ".pdf"},
        {"PDF AT: http://h/" + ja120 + ".pdf", ja95 + ".pdf"},
        {"PDF AT: http://h/" + wide60 + ".pdf", wide47 + ".pdf"},
        {"PDF AT: http://h/" + std::string(120, 'y'), std::string(99, 'y')},
        {"PDF AT: http://h/" + std::string(99, 'z'), std::string(99, 'z')},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, DefaultManualFileName(c.answer)) << c.answer;
}

// Counts what reaches the window, which handles each post at once.
class CountingChannel : public platform::WindowChannel {
  public:
    void Post(unsigned message, platform::WParam, platform::LParam) override {
        posts.push_back(message);
        app::GetProgressBoard().statusHandOff.Clear();
    }
    void ShowItem(int, bool) override {}
    void EnableItem(int, bool) override {}
    std::vector<unsigned> posts;
};

TEST(ManualProgressTest, KilobytesPostedOnlyWhenTheyChange) {
    auto channel = std::make_shared<CountingChannel>();
    app::WorkerJob job;
    job.hWnd = platform::WindowHandle(channel);
    app::ProgressBoard& board = app::GetProgressBoard();
    board.counterPos = 0;
    board.counterTotal = 0;
    const struct {
        std::int64_t total, now;
        std::int32_t totalKb, nowKb;
        bool posted;
    } steps[] = {
        {0, 0, 0, 0, false},
        {2047, 0, 1, 0, true},
        {2047, 1023, 1, 0, false},
        {2047, 1024, 1, 1, true},
        {5 << 20, 2047, 5120, 1, true},
        {std::int64_t{3} << 31, 1 << 30, 2097151, 1048576, true},  // beyond 32 bits
    };
    for (const auto& step : steps) {
        const std::size_t before = channel->posts.size();
        EXPECT_EQ(0, OnManualProgress(job, step.total, step.now));
        EXPECT_EQ(step.totalKb, board.counterTotal.load()) << step.total;
        EXPECT_EQ(step.nowKb, board.counterPos.load()) << step.now;
        EXPECT_EQ(step.posted ? 1u : 0u, channel->posts.size() - before) << step.total;
    }
    for (unsigned message : channel->posts) EXPECT_EQ(app::WM_STATUS_UPDATE, message);

    // While one waits to be handled, a change posts nothing: the window reads the latest.
    ASSERT_TRUE(board.statusHandOff.Raise());
    const std::size_t before = channel->posts.size();
    OnManualProgress(job, 8 << 20, 4 << 20);
    EXPECT_EQ(before, channel->posts.size());
    EXPECT_EQ(4096, board.counterPos.load());
    board.statusHandOff.Clear();
}

}  // namespace
}  // namespace zem::device
