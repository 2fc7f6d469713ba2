#include "app/shared_text.h"

#include <chrono>

namespace zem::app {
namespace {

// How often a waiting worker looks whether the window is still there.
constexpr auto kWindowCheckInterval = std::chrono::milliseconds(50);

}  // namespace

SharedText& SharedText::operator=(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_.assign(text);
    return *this;
}

std::string SharedText::Get() const {
    std::lock_guard lock(mutex_);
    return text_;
}

SharedStatusText& SharedStatusText::operator=(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ = text;
    ++changes_;
    return *this;
}

SharedStatusText& SharedStatusText::operator+=(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ += text;
    if (!text.empty()) ++changes_;
    return *this;
}

bool SharedStatusText::AllTaken() const {
    std::lock_guard lock(mutex_);
    return taken_ == changes_;
}

bool SharedStatusText::WaitTaken(const platform::WindowHandle& window) {
    std::unique_lock lock(mutex_);
    while (taken_ != changes_) {
        if (!window.IsWindow()) return false;
        takenChanged_.wait_for(lock, kWindowCheckInterval);
    }
    return true;
}

}  // namespace zem::app
