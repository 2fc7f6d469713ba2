// The application from its arguments to the end of the modal main window.
#include "app/plovik_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/append_status.h"
#include "app/exit_codes.h"
#include "app/messages.h"
#include "app/status_dump.h"

#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "res/control_ids.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/environment.h"

namespace zem::app::test {
namespace {

using platform::headless::ModalDialog;

TEST_F(MainWindowTest, SwitchesDecideWhatTheWindowDoesByItself) {
    struct Case {
        std::vector<std::string> arguments;
        bool swaps;    // FinishClientSwap runs first
        bool updates;  // an update starts by itself
        bool batch;    // ... as a batch job, and the window closes after it
    };
    const Case cases[] = {
        {{}, false, false, false},        {{"report.txt", "/x"}, false, false, false},
        {{"/B"}, false, false, false},    {{"/b"}, false, true, true},
        {{"-b"}, false, true, true},      {{"/e"}, true, true, false},
        {{"/b", "/e"}, true, true, true}, {{"/q"}, false, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        MainWindowJobs jobs = NotBuiltJobs();
        jobs.finishClientSwap = [&] { events.push_back("swap"); };
        jobs.runUpdate = [&](WorkerJob& job) {
            // Read by the test after WM_WORKER_DONE, which is posted after this.
            events.push_back(job.batch ? "batch update" : "update");
            if (Unattended()) events.push_back("unattended");
            return 0u;
        };
        bool endedByItself = false;
        harness_.OnModal(res::IDD_MAIN, [&](ModalDialog& window) {
            // Until a job that started has ended, then a little longer for a batch close.
            harness_.PumpUntil(
                [&] { return window.Ended() || window.Enabled(res::IDC_START_UPDATE); });
            harness_.PumpUntil([&] { return window.Ended(); }, std::chrono::milliseconds(200));
            endedByItself = window.Ended();
        });
        CPlovikApp app(std::move(jobs), AppSettings());
        EXPECT_FALSE(app.InitInstance(c.arguments));

        std::vector<std::string> expected;
        if (c.swaps) expected.push_back("swap");
        if (c.updates) expected.push_back(c.batch ? "batch update" : "update");
        if (c.arguments == std::vector<std::string>{"/q"}) expected.push_back("unattended");
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(expected, events) << shown;
        EXPECT_EQ(c.batch, endedByItself) << shown;
        ASSERT_FALSE(harness_.ModalRuns().empty());
        EXPECT_EQ(c.batch ? 0 : platform::kIdCancel, harness_.ModalRuns().back().result) << shown;
    }
}

// A batch run ends the process with its job's result; a run with the window with 0, whatever
// its job gave.
TEST_F(MainWindowTest, OnlyABatchRunEndsWithItsJobsCode) {
    struct Case {
        std::vector<std::string> arguments;
        unsigned jobResult;
        int exitCode;
    };
    const Case cases[] = {
        {{"/b"}, kExitUpdateFailed, 1}, {{"/b"}, kExitLoginRefused, 2}, {{"/b"}, kExitDone, 0},
        {{}, kExitUpdateFailed, 0},     {{"/e"}, kExitUpdateFailed, 0},
    };
    for (const Case& c : cases) {
        MainWindowJobs jobs = NotBuiltJobs();
        jobs.runUpdate = [&c](WorkerJob&) { return c.jobResult; };
        harness_.OnModal(res::IDD_MAIN, [&](ModalDialog& window) {
            harness_.PumpUntil(
                [&] { return window.Ended() || window.Enabled(res::IDC_START_UPDATE); });
            harness_.PumpUntil([&] { return window.Ended(); }, std::chrono::milliseconds(200));
        });
        CPlovikApp app(std::move(jobs), AppSettings());
        app.InitInstance(c.arguments);
        EXPECT_EQ(c.exitCode, app.ExitCode()) << c.arguments.size() << " " << c.jobResult;
    }
}

TEST_F(MainWindowTest, StatusTextGoesToTheDumpFileWhenTheWindowCloses) {
    RunSettings settings = AppSettings();
    settings.statusDumpPath = zem::test::Utf8(card_.Root() / "status.txt");
    MainWindowJobs jobs = NotBuiltJobs();
    jobs.runUpdate = [](WorkerJob& job) {
        GetProgressBoard().statusText = "Connecting...";
        AppendStatus(job, " OK\r\n");
        return 0u;
    };
    harness_.OnModal(res::IDD_MAIN, [&](ModalDialog& window) {
        harness_.PumpUntil([&] { return window.Ended(); });
    });
    CPlovikApp app(std::move(jobs), settings);
    app.InitInstance({"/b"});
    EXPECT_EQ(card_.Read("status.txt"), "Connecting... OK\r\n");
}

}  // namespace
}  // namespace zem::app::test
