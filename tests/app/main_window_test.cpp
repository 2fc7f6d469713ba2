// The main window through the headless UI: start-up, captions, the worker start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "app/append_status.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "app/progress_board.h"
#include "app/run_notes.h"
#include "platform/system.h"
#include "tests/app/main_window_fixture.h"
#include "zem_build_settings.h"

namespace zem::app::test {
namespace {

using namespace res;

TEST_F(MainWindowTest, TitleAndCaptionsInBothLanguages) {
    struct Case {
        std::uint16_t language;
        const char* title;
        std::vector<std::pair<int, const char*>> captions;
    };
    const Case cases[] = {
        {0x0409,
         "ZEM software update ( v " ZEM_PROGRAM_VERSION " )",
         {{IDC_EXIT, "E&xit"},
          {IDC_START_UPDATE, "&Start update"},
          {IDC_STATUS_LABEL, "S&tatus"},
          {IDC_SERIAL_LABEL, "Se&rial number"},
          {IDC_PASSWORD_LABEL, "&Password"},
          {IDC_NOTIFY, "Receive update &news"},
          {IDC_CHANGE_USER_INFO, "&Change user info"},
          {IDC_DOWNLOAD_MANUAL, "&Download user manual"}}},
        {0x0411,
         "ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v " ZEM_PROGRAM_VERSION " )",
         {{IDC_EXIT, "終了(&X)"},
          {IDC_START_UPDATE, "アップデートチェック(&S)"},
          {IDC_STATUS_LABEL, "診断ソフトダウンロード(&T):"},
          {IDC_SERIAL_LABEL, "本体シリアルNO(&R)"},
          {IDC_PASSWORD_LABEL, "パスワード(&P)"},
          {IDC_NOTIFY, "アップデート案内(&N)"},
          {IDC_CHANGE_USER_INFO, "登録内容変更(&C)"},
          {IDC_DOWNLOAD_MANUAL, "取扱説明書(&D)"}}},
    };
    for (const Case& c : cases) {
        SetUiLanguageIdForTesting(c.language);
        CPlovikDlg dialog(Jobs());
        auto window = harness_.Open(dialog);
        EXPECT_EQ(c.title, window.Title());
        for (const auto& [id, caption] : c.captions)
            EXPECT_EQ(caption, window.Text(id)) << "control " << id << " language " << c.language;
    }
}

TEST_F(MainWindowTest, OpensWithCardCredentialsNewsCheckedAndProgressHidden) {
    card_.Write("pass.ini", "serial=SN0042\r\npass=s3cret\r\n");
    CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);
    EXPECT_EQ("SN0042", window.Text(IDC_SERIAL));
    EXPECT_EQ("s3cret", window.Text(IDC_PASSWORD));
    EXPECT_TRUE(window.Checked(IDC_NOTIFY));
    for (int id : {IDC_COUNTER_BAR, IDC_COUNTER_TEXT, IDC_FILE_BAR, IDC_FILE_TEXT})
        EXPECT_FALSE(window.Visible(id)) << id;
    for (int id : kInputControls) EXPECT_TRUE(window.Enabled(id)) << id;
    EXPECT_EQ(IDC_START_UPDATE, window.Focus());
    EXPECT_EQ(IDR_MAINFRAME, window.Icon());
    EXPECT_EQ(platform::ModulePath(), dialog.m_szModulePath);  // shorter than 255
    harness_.PumpPending();
    EXPECT_FALSE(updateJob_.Started());  // nothing starts by itself
}

TEST_F(MainWindowTest, WithoutPassIniTheBoxesStayEmpty) {
    CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);
    EXPECT_EQ("", window.Text(IDC_SERIAL));
    EXPECT_EQ("", window.Text(IDC_PASSWORD));
    EXPECT_TRUE(harness_.MessageBoxes().empty());
}

// A pass.ini that is there but gives no serial number says so; a whole one or none says
// nothing.
TEST_F(MainWindowTest, APassIniWithoutASerialNumberSaysSoInTheStatus) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        bool told;
    };
    const Case cases[] = {
        {"no serial line", "user=SN0042\r\npass=s3cret\r\n", true},
        {"an empty serial", "serial=\r\npass=s3cret\r\n", true},
        {"an empty file", "", true},
        {"a whole file", "serial = SN0042\r\npass = s3cret\r\n", false},
        {"no file", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(card_.Root() / "pass.ini");
        if (c.file) card_.Write("pass.ini", *c.file);
        CPlovikDlg dialog(Jobs());
        auto window = harness_.Open(dialog);
        const std::string status = window.Text(IDC_STATUS);
        EXPECT_EQ(c.told, status.find("pass.ini is on the card but gives no serial number") !=
                              std::string::npos)
            << status;
        if (!c.told) {
            EXPECT_EQ("", status);
        }
        window.PressEscape();
    }
}

TEST_F(MainWindowTest, StartUpdateRunsTheJobOnAWorkerWithTheControlsDisabledUntilItEnds) {
    CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Type(IDC_SERIAL, "SN77"));
    ASSERT_TRUE(window.Type(IDC_PASSWORD, "typed pw"));
    ASSERT_TRUE(window.Click(IDC_NOTIFY));  // the user unticks the news
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));

    ASSERT_TRUE(harness_.PumpUntil([&] { return updateJob_.Started(); }));
    for (int id : kInputControls) EXPECT_FALSE(window.Enabled(id)) << id;
    EXPECT_FALSE(window.Click(IDC_START_UPDATE));  // no second job
    EXPECT_EQ(0, window.Pos(IDC_FILE_BAR));
    EXPECT_EQ(std::pair(0, 100), window.Range(IDC_FILE_BAR));

    const WorkerJob job = *updateJob_.Received();
    EXPECT_NE(std::this_thread::get_id(), updateJob_.WorkerThread());
    EXPECT_EQ("SN77", job.serial);
    EXPECT_EQ("typed pw", job.password);
    EXPECT_FALSE(job.notify);
    EXPECT_FALSE(job.batch);
    EXPECT_EQ(dialog.m_szModulePath, job.modulePath);
    EXPECT_TRUE(job.hWnd.IsWindow());

    // Still disabled while the job works; Exit is the job's Cancel.
    ASSERT_TRUE(updateJob_.Run(harness_, [](WorkerJob&) {}));
    harness_.PumpPending();
    EXPECT_FALSE(window.Enabled(IDC_START_UPDATE));
    EXPECT_TRUE(window.Enabled(IDC_EXIT));
    EXPECT_EQ("Cance&l", window.Text(IDC_EXIT));

    updateJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_START_UPDATE); }));
    for (int id : kInputControls) EXPECT_TRUE(window.Enabled(id)) << id;
    EXPECT_EQ("E&xit", window.Text(IDC_EXIT));
    EXPECT_FALSE(updateJob_.Received()->Cancelled());
    EXPECT_FALSE(window.Ended());
}

TEST_F(MainWindowTest, EmptyCredentialsStillStartTheJob) {
    CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));
    ASSERT_TRUE(harness_.PumpUntil([&] { return updateJob_.Started(); }));
    EXPECT_EQ("", updateJob_.Received()->serial);
    EXPECT_EQ("", updateJob_.Received()->password);
    EXPECT_TRUE(updateJob_.Received()->notify);
}

TEST_F(MainWindowTest, ManualDownloadDisablesTheSameControlsAndResetsTheCounter) {
    CPlovikDlg dialog(Jobs());
    dialog.m_bBatch = true;  // the manual job is never a batch job
    auto window = harness_.Open(dialog);
    dialog.m_strCount = "9/9 KB";
    dialog.UpdateData(false);
    ASSERT_TRUE(window.Click(IDC_DOWNLOAD_MANUAL));
    ASSERT_TRUE(harness_.PumpUntil([&] { return manualJob_.Started(); }));
    for (int id : kInputControls) EXPECT_FALSE(window.Enabled(id)) << id;
    EXPECT_EQ("", dialog.m_strCount);
    EXPECT_EQ(std::pair(0, 100), window.Range(IDC_COUNTER_BAR));
    EXPECT_FALSE(manualJob_.Received()->batch);
    EXPECT_FALSE(updateJob_.Started());

    manualJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_DOWNLOAD_MANUAL); }));
    for (int id : kInputControls) EXPECT_TRUE(window.Enabled(id)) << id;
    EXPECT_FALSE(window.Ended());  // no batch close after the manual job
}

TEST_F(MainWindowTest, EachJobOfAWindowRunHeadsItsOwnLinesInTheRunLog) {
    const std::size_t before = RunNotes().size();
    CPlovikDlg dialog(Jobs());
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));
    ASSERT_TRUE(updateJob_.Run(harness_, [](WorkerJob&) { NoteRun("request update.php: 200"); }));
    updateJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_DOWNLOAD_MANUAL); }));
    ASSERT_TRUE(window.Click(IDC_DOWNLOAD_MANUAL));
    ASSERT_TRUE(manualJob_.Run(harness_, [](WorkerJob&) { NoteRun("request manual: 200"); }));
    manualJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_START_UPDATE); }));

    const std::string notes = RunNotes().substr(before);
    std::smatch numbers;
    ASSERT_TRUE(std::regex_match(notes, numbers,
                                 std::regex("job ([0-9]+): update\nrequest update.php: 200\n"
                                            "job ([0-9]+): user manual\nrequest manual: 200\n")))
        << notes;
    EXPECT_EQ(std::stoi(numbers[1]) + 1, std::stoi(numbers[2]));
}

TEST_F(MainWindowTest, BatchRunClosesTheWindowAfterTheJob) {
    CPlovikDlg dialog(Jobs());
    dialog.m_bAutoStart = true;
    dialog.m_bBatch = true;
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(harness_.PumpUntil([&] { return updateJob_.Started(); }));
    EXPECT_TRUE(updateJob_.Received()->batch);
    harness_.PumpPending();
    EXPECT_FALSE(window.Ended());  // not before the job has ended
    updateJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Ended(); }));
    EXPECT_EQ(7, window.Result());  // the job's result: the batch run's exit code
}

TEST_F(MainWindowTest, ChangeUserInfoRunsOnTheWindowThread) {
    std::thread::id ranOn;
    MainWindowJobs jobs = Jobs();
    jobs.changeUserInfo = [&](MainWindow& window) {
        ranOn = std::this_thread::get_id();
        window.ShowStatus(std::string("Checking ") + window.ReadInputs().serial);
    };
    CPlovikDlg dialog(std::move(jobs));
    auto window = harness_.Open(dialog);
    window.Type(IDC_SERIAL, "SN5");
    ASSERT_TRUE(window.Click(IDC_CHANGE_USER_INFO));
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_EQ("Checking SN5", window.Text(IDC_STATUS));
}

TEST_F(MainWindowTest, ExitAndEscapeEndTheWindow) {
    for (bool escape : {false, true}) {
        CPlovikDlg dialog(Jobs());
        auto window = harness_.Open(dialog);
        if (escape)
            window.PressEscape();
        else
            ASSERT_TRUE(window.Click(IDC_EXIT));
        EXPECT_TRUE(window.Ended());
        EXPECT_EQ(escape ? platform::kIdCancel : platform::kIdOk, window.Result());
    }
}

// Cancel (Exit while a job runs), Escape and the close box cancel the running job: the job
// sees it, its questions are no longer asked, and the window goes back to idle once the job
// has ended, saying so; nothing else ends the window meanwhile.
TEST_F(MainWindowTest, CancelExitAndEscapeCancelTheJobAndTheWindowGoesBackToIdle) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        SteppedJob job;
        MainWindowJobs jobs = Jobs();
        jobs.runUpdate = job.Function();
        CPlovikDlg dialog(jobs);
        auto window = harness_.Open(dialog);
        const std::size_t boxesBefore = harness_.MessageBoxes().size();
        ASSERT_TRUE(window.Click(IDC_START_UPDATE));
        ASSERT_TRUE(harness_.PumpUntil([&] { return job.Started(); }));
        ASSERT_TRUE(job.Run(harness_, [](WorkerJob& j) { AppendStatus(j, "working\r\n"); }));
        if (escape) {
            window.PressEscape();
        } else {
            ASSERT_TRUE(window.Click(IDC_EXIT));
        }
        EXPECT_FALSE(window.Ended());
        EXPECT_FALSE(window.Enabled(IDC_EXIT));  // once is enough
        bool seen = false;
        int answer = 0;
        ASSERT_TRUE(job.Run(harness_, [&](WorkerJob& j) {
            seen = j.Cancelled();
            answer = j.Report().Ask(msg::kUpdateFailed, platform::kMbYesNo);
        }));
        EXPECT_TRUE(seen);
        EXPECT_EQ(platform::kIdNo, answer);
        EXPECT_EQ(boxesBefore, harness_.MessageBoxes().size());  // no box after the cancel
        job.Finish();
        ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_START_UPDATE); }));
        EXPECT_FALSE(window.Ended());
        EXPECT_EQ("E&xit", window.Text(IDC_EXIT));
        EXPECT_TRUE(window.Enabled(IDC_EXIT));
        const std::string status = window.Text(IDC_STATUS);
        EXPECT_TRUE(status.starts_with("working\r\n")) << status;
        EXPECT_NE(status.find("Cancelled."), std::string::npos) << status;
        // Idle again: Exit ends the window.
        ASSERT_TRUE(window.Click(IDC_EXIT));
        EXPECT_TRUE(window.Ended());
    }
}

}  // namespace
}  // namespace zem::app::test
