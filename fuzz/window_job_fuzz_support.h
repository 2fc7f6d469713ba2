// For the targets that run a whole job of the main window on the headless UI: a test server
// on loopback that stands in for the service and, as everyone's proxy, for every other host a
// fuzzed URL may name; a card folder that is the working directory; and one press of a button
// with its outcome. Fuzzer thread (the window thread).
#pragma once

#include <stdlib.h>  // setenv, unsetenv
#include <unistd.h>  // chdir

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/headless/headless_ui.h"
#include "program/program_jobs.h"
#include "res/control_ids.h"
#include "tests/support/test_server.h"

namespace zem::fuzz {

class WindowJobWorld {
  public:
    // Made once, from LLVMFuzzerInitialize.
    static WindowJobWorld& Get() {
        static WindowJobWorld world;
        return world;
    }

    test::TestServer& Server() { return server_; }
    const std::string& Card() const { return card_; }
    std::string CardPath(std::string_view name) const { return card_ + "/" + std::string(name); }

    // The program finds its card files in the working directory; libFuzzer's own paths (the
    // corpus, the findings) are relative to the one it started in.
    void EnterCard() const { ZEM_FUZZ_CHECK(::chdir(card_.c_str()) == 0); }
    void LeaveCard() const { ZEM_FUZZ_CHECK(::chdir(start_.c_str()) == 0); }

    // Empties the card and the temporary folder for the next input.
    void Clear() const {
        for (const std::string& folder : {card_, temp_}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::error_code ignored;
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
    }

  private:
    WindowJobWorld()
        : card_(ScratchFolder::Path() + "/card"),
          temp_(ScratchFolder::Path() + "/temp"),
          start_(std::filesystem::current_path().string()) {
        std::filesystem::create_directories(card_);
        std::filesystem::create_directories(temp_);
        ::setenv("TMPDIR", temp_.c_str(), 1);
        app::SetUiLanguageIdForTesting(0x0409);
        ::setenv("ZEM_SERVICE_URL", server_.BaseUrl().c_str(), 1);
        ::setenv("ZEM_SITE_URL", server_.BaseUrl().c_str(), 1);
        // Every transfer goes to the test server, whatever host its URL names: the program
        // takes the fixed proxy from here, and libcurl must not be told to go around it.
        for (const char* name : {"HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            ::unsetenv(name);
        }
        ::setenv("http_proxy", server_.ProxyAddress().c_str(), 1);
    }

    test::TestServer server_;
    std::string card_;
    std::string temp_;
    std::string start_;
};

// What one press left behind.
struct PressOutcome {
    std::string status;
    std::vector<platform::headless::MessageBoxRecord> boxes;
    std::vector<platform::headless::SaveDialogRecord> saveDialogs;
    std::vector<platform::headless::ShellOpenRecord> shellOpens;
    std::vector<platform::headless::ModalRunRecord> modalRuns;
    std::vector<app::HandOver> restarts;  // WM_RESTART_CLIENT, in order
    std::vector<test::ReceivedRequest> requests;
};

// Opens the main window, types the credentials, presses `button` and pumps until the job has
// given the button back. `script` sets the harness's answers first.
template <typename Script>
PressOutcome PressButton(int button, Script script) {
    WindowJobWorld& world = WindowJobWorld::Get();
    world.Server().ClearRequests();
    world.EnterCard();
    PressOutcome outcome;
    platform::headless::Harness harness;
    script(harness);
    app::MainWindowJobs jobs = program::ProgramJobs();
    // Starting a new client is no part of what is fuzzed here.
    jobs.startNewClient = [&outcome](app::MainWindow&, app::HandOver handOver) {
        outcome.restarts.push_back(handOver);
    };
    jobs.endBatchRun = [&outcome](app::MainWindow&, int) {
        outcome.restarts.push_back(app::HandOver::EndBatchRun);
    };
    auto dialog = std::make_unique<app::CPlovikDlg>(jobs);
    {
        auto window = harness.Open(*dialog);
        // The log folder beside the program is then on the card, which has none.
        dialog->m_szModulePath = world.CardPath("zem.exe");
        ZEM_FUZZ_CHECK(window.Type(res::IDC_SERIAL, "SN1001"));
        ZEM_FUZZ_CHECK(window.Type(res::IDC_PASSWORD, "pw42"));
        ZEM_FUZZ_CHECK(window.Click(button));
        ZEM_FUZZ_CHECK(harness.PumpUntil([&] { return window.Enabled(button); }));
        harness.PumpPending();
        outcome.status = window.Text(res::IDC_STATUS);
    }
    world.LeaveCard();
    outcome.boxes = harness.MessageBoxes();
    outcome.saveDialogs = harness.SaveDialogs();
    outcome.shellOpens = harness.ShellOpens();
    outcome.modalRuns = harness.ModalRuns();
    outcome.requests = world.Server().Requests();
    return outcome;
}

inline std::string Message(app::MessageId id) {
    return app::GetMessageText(id);
}

inline bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An http URL every HTTP client takes as it stands: dotted alphanumeric labels, a port of
// 1 to 65535 without leading zeros, a path of unreserved characters, at most `maxBytes`.
// Other URLs may be refused before anything is sent.
inline bool IsPlainHttpUrl(std::string_view url, std::size_t maxBytes) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() > maxBytes || !url.starts_with(kScheme)) return false;
    std::string_view rest = url.substr(kScheme.size());
    std::size_t hostEnd = rest.find_first_of(":/");
    std::string_view host = rest.substr(0, hostEnd);
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '.' ? host[i + 1] == '.' : !IsAsciiAlphanumeric(host[i])) return false;
    }
    rest = hostEnd == std::string_view::npos ? std::string_view() : rest.substr(hostEnd);
    if (rest.starts_with(':')) {
        std::size_t portEnd = rest.find('/');
        std::string_view port =
            rest.substr(1, portEnd == std::string_view::npos ? portEnd : portEnd - 1);
        if (port.empty() || port.size() > 5 || port.front() == '0') return false;
        long value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return false;
        rest = portEnd == std::string_view::npos ? std::string_view() : rest.substr(portEnd);
    }
    for (char c : rest) {
        if (!IsAsciiAlphanumeric(c) && c != '/' && c != '-' && c != '.' && c != '_' && c != '~')
            return false;
    }
    return true;
}

}  // namespace zem::fuzz
