#include "platform/ui/headless/window_handle_headless.h"

#include "platform/ui/headless/dialog_headless.h"
#include "platform/ui/headless/ui_state.h"

namespace zem::platform::headless {

void HeadlessChannel::Post(unsigned message, WParam wParam, LParam lParam) {
    Send(
        [=](HeadlessDialogHost& host) { host.GetDialog().HandleMessage(message, wParam, lParam); });
}

void HeadlessChannel::ShowItem(int controlId, bool show) {
    Send([=](HeadlessDialogHost& host) { host.ShowItem(controlId, show); });
}

void HeadlessChannel::EnableItem(int controlId, bool enable) {
    Send([=](HeadlessDialogHost& host) { host.EnableItem(controlId, enable); });
}

void HeadlessChannel::Send(std::function<void(HeadlessDialogHost& host)> call) {
    UiState& ui = UiState::Get();
    if (ui.IsWindowThread()) {
        if (HeadlessDialogHost* host = host_.load()) call(*host);
        return;
    }
    if (!IsOpen()) return;
    ui.Post([self = shared_from_this(), call = std::move(call)] {
        if (HeadlessDialogHost* host = self->host_.load()) call(*host);
    });
}

}  // namespace zem::platform::headless
