// Texts that one worker writes while the window thread copies them. Every change and every
// reading holds the text's own lock, so the window never reads a text the worker is changing
// and the worker never waits for the window to read it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "app/status_text.h"
#include "platform/window_handle.h"

namespace zem::app {

// A short text such as the counter's unit or the per-file name.
class SharedText {
  public:
    SharedText& operator=(std::string_view text);
    void clear() { *this = std::string_view(); }
    // Any thread: a copy of the text as it stands.
    std::string Get() const;
    friend bool operator==(const SharedText& a, std::string_view b) { return a.Get() == b; }

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

// The whole status text. The worker appends or replaces it line by line and goes on; the
// window thread copies what it has not yet shown.
class SharedStatusText {
  public:
    // Worker thread.
    SharedStatusText& operator=(std::string_view text);
    SharedStatusText& operator+=(std::string_view text);
    void clear() { *this = std::string_view(); }

    // The writing thread, or any thread while no worker runs.
    const std::string& str() const { return text_.str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    friend bool operator==(const SharedStatusText& a, std::string_view b) { return a.text_ == b; }

    // Window thread: runs `read` on the text while no worker can change it; every change made
    // so far then counts as taken.
    template <class Reader>
    void Read(Reader&& read) {
        {
            std::lock_guard lock(mutex_);
            read(static_cast<const StatusText&>(text_));
            taken_ = changes_;
        }
        takenChanged_.notify_all();
    }
    // Worker thread: true when nothing changed since the window's last reading.
    bool AllTaken() const;
    // Worker thread: waits until the window has read every change made so far; false when
    // `window` is gone first, since no one would ever read them then.
    bool WaitTaken(const platform::WindowHandle& window);

  private:
    mutable std::mutex mutex_;
    std::condition_variable takenChanged_;
    StatusText text_;
    std::uint64_t changes_ = 0;
    std::uint64_t taken_ = 0;
};

}  // namespace zem::app
