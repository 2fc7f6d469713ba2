// The one way the engine (update/, device/) reaches the user and the main window: status lines,
// the counter, the file's progress, which progress controls show, message boxes and questions,
// and how a job hands the window over at its end. The list below is the engine's whole
// vocabulary toward the user. The window's side (the board the values wait on, the posts that
// tell it, the control ids) is this report's business alone. Any worker thread, and the window
// thread for what the window's own jobs say (MainWindow::Report); a copy reports to the same
// window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hand_over.h"
#include "app/message_catalog.h"
#include "platform/ui.h"
#include "platform/window_handle.h"

namespace zem::app {

class JobReport {
  public:
    // `cancel`, when given and raised, keeps every question from the user (see Ask).
    explicit JobReport(platform::WindowHandle window,
                       std::shared_ptr<const std::atomic<bool>> cancel = nullptr)
        : window_(std::move(window)), cancel_(std::move(cancel)) {}

    // ---- The status box
    // Starts the status text anew with `text`; it shows with the next AppendStatus.
    void RestartStatus(std::string_view text) const;
    // Appends `text` as it is and makes sure the window hears of it; returns at once. An
    // empty text only publishes what stands.
    void AppendStatus(std::string_view text) const;
    // Appends `text` to go out with the next AppendStatus or count.
    void AppendStatusLater(std::string_view text) const;
    // The catalog message's text, as AppendStatus and AppendStatusLater take it.
    void AppendMessage(MessageId id) const;
    void AppendMessageLater(MessageId id) const;

    // ---- The counter ("pos/total unit")
    void SetCounterUnit(std::string_view unit) const;
    void SetCounter(std::int32_t pos) const;
    void SetCounterTotal(std::int32_t total) const;
    void CountOne() const;
    // Tells the window the counter changed, unless a word of it is still on its way.
    void ShowCount() const;
    // The counter as whole kilobytes of a transfer; tells the window only when a number changed.
    void ShowKilobytes(std::int64_t total, std::int64_t now) const;

    // ---- The file's line: its name, and for a size above 0 its bar and percentage
    void SetFileName(std::string_view name) const;
    void SetFileSize(std::uint32_t size) const;  // and the percentage back to 0
    std::uint32_t FileSize() const;              // 0: only the name shows
    // A larger percentage replaces the shown one and the window hears of it; false otherwise.
    bool RaiseFilePercent(std::uint32_t percent) const;
    // Tells the window the file's line changed, unless a word of it is still on its way.
    void ShowFileLine() const;

    // ---- The progress controls
    void ShowProgress(bool show) const;      // counter and file line together
    void ShowFileProgress(bool show) const;  // the file line alone
    void ShowCounter(bool show) const;       // the counter alone

    // ---- Questions: each returns once the user answered, the status lines so far shown first.
    // Once the job is cancelled none is shown: each gives what closing it would (No, OK,
    // nothing), since the user already said how the job ends.
    int Ask(MessageId id, unsigned flags = platform::kMbOk) const;
    int AskText(const std::string& text, unsigned flags = platform::kMbOk) const;
    // The chosen full path, or nothing when the user cancelled.
    std::optional<std::string> AskSavePath(const platform::SaveFileRequest& request) const;
    // Before the job's own dialogs: returns when the status lines so far are on the screen.
    void ShowQueuedStatus() const;
    // An unattended run (the switch "q"): nobody is there to answer, so every question gives
    // what closing it would and its text goes to the status instead.
    bool Unattended() const;

    // ---- The end
    // Posted: the window carries it out once it has handled everything posted before.
    void HandOver(app::HandOver handOver, int exitCode = 0) const;

  private:
    bool Cancelled() const { return cancel_ && cancel_->load(); }

    platform::WindowHandle window_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
};

}  // namespace zem::app
