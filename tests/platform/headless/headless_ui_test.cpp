// The headless UI itself: ordering, cross-thread calls, scripted answers, user actions.
#include "platform/ui/headless/headless_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/dialog.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "tests/support/sandbox.h"

namespace zem::platform::headless {
namespace {

constexpr int kButton = 10;
constexpr int kEdit = 11;
constexpr int kCheck = 12;
constexpr int kBar = 13;
constexpr int kHidden = 14;

const DialogTemplate& TestTemplate() {
    static const DialogTemplate kTemplate{
        .id = 901,
        .width = 100,
        .height = 80,
        .caption = "test dialog",
        .controls =
            {
                {kEdit, ControlKind::Edit, "", 0, 0, 50, 10, kStyleTabStop},
                {kButton, ControlKind::PushButton, "Go", 0, 10, 20, 10, kStyleTabStop},
                {kCheck, ControlKind::CheckBox, "Tick", 0, 20, 20, 10, kStyleTabStop},
                {kBar, ControlKind::Progress, "", 0, 30, 50, 5},
                {kHidden, ControlKind::PushButton, "Hidden", 0, 40, 20, 10, kStyleHidden},
            },
    };
    return kTemplate;
}

// Records what reaches it, with the button's visibility at that moment.
class RecordingDialog : public Dialog {
  public:
    RecordingDialog() : Dialog(TestTemplate()) {}
    std::vector<std::pair<unsigned, bool>> messages;
    std::vector<int> commands;

  protected:
    void OnCommand(int id) override {
        commands.push_back(id);
        Dialog::OnCommand(id);
    }
    void OnMessage(unsigned message, WParam, LParam) override {
        messages.push_back({message, IsItemVisible(kButton)});
    }
};

TEST(HeadlessUiTest, CallsFromAWorkerArriveInOrderWhenTheTestPumps) {
    Harness harness;
    RecordingDialog dialog;
    auto window = harness.Open(dialog);
    WindowHandle handle = window.Handle();
    std::thread worker([handle] {
        handle.Post(kWmUser + 1);
        handle.ShowItem(kButton, false);
        handle.Post(kWmUser + 2);
        handle.ShowItem(kButton, true);
        handle.EnableItem(kCheck, false);
        handle.Post(kWmUser + 3);
    });
    worker.join();
    EXPECT_TRUE(dialog.messages.empty());  // nothing before the pump
    EXPECT_EQ(6u, harness.PumpPending());
    const std::vector<std::pair<unsigned, bool>> expected = {
        {kWmUser + 1, true}, {kWmUser + 2, false}, {kWmUser + 3, true}};
    EXPECT_EQ(expected, dialog.messages);
    EXPECT_FALSE(window.Enabled(kCheck));

    // On the window thread a call takes effect at once.
    handle.Post(kWmUser + 9);
    EXPECT_EQ(kWmUser + 9, dialog.messages.back().first);

    // Once the dialog has ended, calls do nothing.
    window.PressEscape();
    EXPECT_FALSE(handle.IsWindow());
    std::thread([handle] { handle.Post(kWmUser + 4); }).join();
    EXPECT_EQ(0u, harness.PumpPending());
    EXPECT_EQ(4u, dialog.messages.size());
}

TEST(HeadlessUiTest, MessageBoxFromAWorkerWaitsForThePumpAndIsRecorded) {
    Harness harness;
    harness.AnswerMessageBox(kIdYes);
    std::atomic<int> first{-1};
    std::atomic<int> second{-1};
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        first = ShowMessageBox("Try again?", kMbYesNo | kMbIconQuestion);
        second = ShowMessageBox("Cannot connect to server", kMbOk);
    });
    const auto workerThread = worker.get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(-1, first.load());  // blocked until the window thread answers
    ASSERT_TRUE(harness.PumpUntil([&] { return second.load() != -1; }));
    worker.join();
    EXPECT_EQ(kIdYes, first.load());
    EXPECT_EQ(kIdOk, second.load());
    const auto boxes = harness.MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Try again?", boxes[0].text);
    EXPECT_EQ(kMbYesNo | kMbIconQuestion, boxes[0].flags);
    EXPECT_EQ(workerThread, boxes[0].thread);
    EXPECT_EQ("Cannot connect to server", boxes[1].text);

    // From the window thread at once; an unscripted yes/no box gets No.
    EXPECT_EQ(kIdNo, ShowMessageBox("Again?", kMbYesNo));
    EXPECT_EQ(std::this_thread::get_id(), harness.MessageBoxes().back().thread);
}

TEST(HeadlessUiTest, ModalDialogsRunOnTheWindowThreadWithTheirScript) {
    Harness harness;
    std::thread::id scriptThread;
    harness.OnModal(901, [&](ModalDialog& d) {
        scriptThread = std::this_thread::get_id();
        EXPECT_TRUE(IsUiThread());
        EXPECT_EQ(kEdit, d.Focus());  // the first tab stop
        d.Type(kEdit, "hello");
        d.Click(kButton);  // a plain button: the dialog stays open
    });
    RecordingDialog fromWorker;
    std::promise<int> result;
    std::thread worker([&] { result.set_value(fromWorker.DoModal()); });
    const auto workerThread = worker.get_id();
    auto future = result.get_future();
    ASSERT_TRUE(harness.PumpUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    worker.join();
    EXPECT_EQ(kIdCancel, future.get());  // left open by the script
    EXPECT_EQ(std::this_thread::get_id(), scriptThread);
    EXPECT_EQ(std::vector<int>({kButton}), fromWorker.commands);
    ASSERT_EQ(1u, harness.ModalRuns().size());
    EXPECT_EQ(901, harness.ModalRuns()[0].templateId);
    EXPECT_EQ(workerThread, harness.ModalRuns()[0].thread);
    EXPECT_FALSE(fromWorker.IsOpen());

    harness.OnModal(901, [](ModalDialog& d) { d.GetDialog().EndDialog(kIdOk); });
    RecordingDialog fromWindow;
    EXPECT_EQ(kIdOk, fromWindow.DoModal());
}

TEST(HeadlessUiTest, SaveDialogShellOpenAndProgramStartAreRecorded) {
    zem::test::CardSandbox card;
    Harness harness;
    SaveFileRequest request;
    request.defaultName = "manual.pdf";
    request.filter = "PDF Document (*.pdf)|*.pdf||";
    EXPECT_EQ(std::nullopt, ShowSaveDialog(request));  // cancelled unless scripted
    harness.AnswerSaveDialog("/tmp/manual.pdf");
    std::optional<std::string> chosen;
    std::thread worker([&] { chosen = ShowSaveDialog(request); });
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.SaveDialogs().size() == 2; }));
    worker.join();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ("/tmp/manual.pdf", *chosen);
    EXPECT_EQ("manual.pdf", harness.SaveDialogs()[1].request.defaultName);

    EXPECT_TRUE(ShellOpen("http://127.0.0.1/priv-policy/"));
    harness.SetShellOpenResult(false);
    EXPECT_FALSE(ShellOpen("policy.html"));
    ASSERT_EQ(2u, harness.ShellOpens().size());
    EXPECT_EQ("policy.html", harness.ShellOpens()[1].target);

    EXPECT_TRUE(StartProgram("helper", {"/e"}));
    ASSERT_EQ(1u, harness.ProgramStarts().size());
    EXPECT_EQ(0, harness.ProgramStarts()[0].pid);  // recorded, not started
    EXPECT_EQ(std::vector<std::string>({"/e"}), harness.ProgramStarts()[0].arguments);
}

TEST(HeadlessUiTest, UserActionsFollowTheControlsState) {
    Harness harness;
    RecordingDialog dialog;
    auto window = harness.Open(dialog);
    EXPECT_EQ("test dialog", window.Title());
    EXPECT_FALSE(window.Click(kHidden));
    EXPECT_FALSE(window.Click(kBar));
    EXPECT_FALSE(window.Type(kButton, "x"));
    dialog.EnableItem(kButton, false);
    EXPECT_FALSE(window.Click(kButton));
    EXPECT_TRUE(dialog.commands.empty());

    EXPECT_TRUE(window.Click(kCheck));
    EXPECT_TRUE(window.Checked(kCheck));
    EXPECT_EQ(std::vector<int>({kCheck}), dialog.commands);

    dialog.SetTextLimit(kEdit, 3);
    EXPECT_TRUE(window.Type(kEdit, "ab\xF0\x9F\x98\x80"));  // the emoji takes two units
    EXPECT_EQ("ab", window.Text(kEdit));
    EXPECT_TRUE(window.Modified(kEdit));
    dialog.AppendItemText(kEdit, "cd");
    EXPECT_TRUE(window.Modified(kEdit));  // appending keeps the user's mark
    dialog.SetItemText(kEdit, "set");
    EXPECT_FALSE(window.Modified(kEdit));

    dialog.SetProgressRange(kBar, 1, 10);
    dialog.SetProgressPos(kBar, 42);
    EXPECT_EQ(10, window.Pos(kBar));  // kept inside the range
}

TEST(HeadlessUiTest, EndOfTheHarnessReleasesAWaitingWorker) {
    std::atomic<int> answer{-1};
    std::thread worker;
    {
        Harness harness;
        worker = std::thread([&] { answer = ShowMessageBox("never answered", kMbOk); });
        ASSERT_TRUE(zem::test::WaitFor([&] { return harness.Pending() == 1; }));
    }
    worker.join();
    EXPECT_EQ(kIdOk, answer.load());
}

}  // namespace
}  // namespace zem::platform::headless
