// The headless UI: dialogs without a screen, driven by a test. The test's thread is the
// window thread. Messages and window-handle calls from other threads wait in one queue, in the
// order they were made, until the test pumps; message boxes, the save dialog and modal
// dialogs asked for from a worker run during the pump while the worker waits, and are
// answered from what the test scripted beforehand.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui.h"

namespace zem::platform::headless {

class HeadlessDialogHost;

struct MessageBoxRecord {
    std::string text;
    unsigned flags = 0;
    std::thread::id thread;  // the caller's
    int answer = 0;
};

struct SaveDialogRecord {
    SaveFileRequest request;
    std::thread::id thread;
    std::optional<std::string> answer;
};

struct ShellOpenRecord {
    std::string target;
    std::thread::id thread;
};

struct ProgramStartRecord {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    pid_t pid = 0;  // only when really started
};

struct ModalRunRecord {
    int templateId = 0;
    int result = 0;
    std::thread::id thread;  // the thread that asked for the dialog
};

// One open dialog as the test sees it. Window thread only; valid while the dialog's window
// exists (an OpenDialog, or the modal run that handed it to a script).
class ModalDialog {
  public:
    explicit ModalDialog(HeadlessDialogHost* host) : host_(host) {}

    // The user's actions; false (and nothing happens) when the control is missing, disabled,
    // hidden, of the wrong kind, or the dialog has ended.
    bool Click(int id);                          // buttons and check boxes
    bool Type(int id, const std::string& text);  // edits: replaces the text, marks it modified
    void PressEscape();                          // IDCANCEL
    void SetFocus(int id);

    bool Has(int id) const;
    std::string Text(int id) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;
    bool Checked(int id) const;
    bool Modified(int id) const;
    bool CaretAtEnd(int id) const;
    std::pair<int, int> Range(int id) const;
    int Pos(int id) const;
    int Limit(int id) const;  // 0: none
    std::string Title() const;
    int Icon() const;
    int Focus() const;  // control id, 0 when none
    bool Ended() const;
    int Result() const;
    int TemplateId() const;
    platform::Dialog& GetDialog() const;
    WindowHandle Handle() const;

  protected:
    HeadlessDialogHost* host_;
};

// A dialog the test opened without a modal run. Ends the dialog (IDCANCEL if still open)
// when destroyed: declare it after the dialog object.
class OpenDialog : public ModalDialog {
  public:
    explicit OpenDialog(std::unique_ptr<HeadlessDialogHost> host);
    OpenDialog(OpenDialog&& other) noexcept;
    OpenDialog& operator=(OpenDialog&&) = delete;
    ~OpenDialog();

  private:
    std::unique_ptr<HeadlessDialogHost> owned_;
};

using ModalScript = std::function<void(ModalDialog& dialog)>;

// One per test, made on the thread that acts as the window thread; it resets every script
// and record. Only one may exist at a time.
class Harness {
  public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Builds the dialog's window and runs its initialisation; returns at once.
    OpenDialog Open(platform::Dialog& dialog);

    // Calls from other threads that wait for the pump.
    std::size_t Pending() const;
    // Carries out what is queued now; returns how many calls ran.
    std::size_t PumpPending();
    // Carries out queued calls as they come until `done` holds or `timeout` passes; returns
    // `done`'s last value.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Modal runs of this template (DoModal from any thread) call `script` after their
    // initialisation, on the window thread; a dialog the script leaves open ends with IDCANCEL.
    // Without a script the dialog ends with IDCANCEL at once.
    void OnModal(int templateId, ModalScript script);

    // Answers for the next message boxes and save dialogs, in order. When none is left a box
    // gets IDOK, a yes/no box IDNO, and the save dialog is cancelled.
    void AnswerMessageBox(int answer);
    void AnswerSaveDialog(std::optional<std::string> path);
    void SetShellOpenResult(bool opened);
    // StartProgram really starts the program only when enabled (it reports success either way).
    void EnableProgramStart(bool enable);

    std::vector<MessageBoxRecord> MessageBoxes() const;
    std::vector<SaveDialogRecord> SaveDialogs() const;
    std::vector<ShellOpenRecord> ShellOpens() const;
    std::vector<ProgramStartRecord> ProgramStarts() const;
    std::vector<ModalRunRecord> ModalRuns() const;

    // Waits for a really started program; its exit status, or nothing on timeout.
    std::optional<int> WaitForProgram(std::size_t index, std::chrono::milliseconds timeout);

    std::thread::id WindowThread() const { return windowThread_; }

  private:
    std::thread::id windowThread_;
};

}  // namespace zem::platform::headless
