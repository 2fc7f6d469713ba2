#include "platform/ui/headless/dialog_headless.h"

#include <algorithm>

#include "platform/ui.h"
#include "platform/ui/headless/ui_state.h"
#include "platform/ui/headless/window_handle_headless.h"

namespace zem::platform {

std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& tmpl, Dialog& dialog) {
    return std::make_unique<headless::HeadlessDialogHost>(tmpl, dialog);
}

int Dialog::DoModal() {
    int result = kIdCancel;
    RunOnUiThread([&] {
        auto host = CreateDialogHost(template_, *this);
        result = host->RunModal();
        HandleClosed();
    });
    return result;
}

namespace headless {

HeadlessDialogHost::HeadlessDialogHost(const DialogTemplate& tmpl, Dialog& dialog)
    : template_(tmpl),
      dialog_(dialog),
      channel_(std::make_shared<HeadlessChannel>(this)),
      title_(tmpl.caption) {
    for (const ControlTemplate& control : tmpl.controls) {
        ControlState state;
        state.tmpl = control;
        state.text = control.caption;
        state.visible = !(control.style & kStyleHidden);
        state.enabled = !(control.style & kStyleDisabled);
        state.caretAtEnd = control.caption.empty();
        controls_.push_back(std::move(state));
    }
}

HeadlessDialogHost::~HeadlessDialogHost() {
    channel_->Disconnect();
}

int HeadlessDialogHost::RunModal() {
    const std::thread::id requester = RequestingThread();
    Initialise();
    if (!ended_) {
        if (ModalScript script = UiState::Get().ScriptFor(template_.id)) {
            ModalDialog view(this);
            script(view);
        }
    }
    if (!ended_) EndDialog(kIdCancel);
    UiState::Get().RecordModalRun({template_.id, result_, requester});
    return result_;
}

void HeadlessDialogHost::Open() {
    Initialise();
}

void HeadlessDialogHost::Initialise() {
    if (dialog_.HandleInit(*this) && !ended_) FocusFirstTabStop();
}

void HeadlessDialogHost::FocusFirstTabStop() {
    for (const ControlState& c : controls_) {
        if ((c.tmpl.style & kStyleTabStop) && c.enabled && c.visible) {
            focus_ = c.tmpl.id;
            return;
        }
    }
}

void HeadlessDialogHost::EndDialog(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    // What is still on its way finds a closed window.
    channel_->Disconnect();
}

ControlState* HeadlessDialogHost::Find(int id) {
    for (ControlState& c : controls_)
        if (c.tmpl.id == id) return &c;
    return nullptr;
}

const ControlState* HeadlessDialogHost::Find(int id) const {
    return const_cast<HeadlessDialogHost*>(this)->Find(id);
}

void HeadlessDialogHost::SetItemText(int id, const std::string& text) {
    if (ControlState* c = Find(id)) {
        c->text = text;
        c->modified = false;
        c->caretAtEnd = text.empty();
    }
}

std::string HeadlessDialogHost::GetItemText(int id) const {
    const ControlState* c = Find(id);
    return c ? c->text : std::string();
}

void HeadlessDialogHost::AppendItemText(int id, const std::string& text) {
    if (ControlState* c = Find(id)) {
        c->text += text;
        // The caret stays where it was, which is no longer the end.
        if (!text.empty()) c->caretAtEnd = false;
    }
}

bool HeadlessDialogHost::IsItemModified(int id) const {
    const ControlState* c = Find(id);
    return c && c->modified;
}

void HeadlessDialogHost::EnableItem(int id, bool enable) {
    if (ControlState* c = Find(id)) c->enabled = enable;
}

bool HeadlessDialogHost::IsItemEnabled(int id) const {
    const ControlState* c = Find(id);
    return c && c->enabled;
}

void HeadlessDialogHost::ShowItem(int id, bool show) {
    if (ControlState* c = Find(id)) c->visible = show;
}

bool HeadlessDialogHost::IsItemVisible(int id) const {
    const ControlState* c = Find(id);
    return c && c->visible;
}

void HeadlessDialogHost::SetCheck(int id, bool checked) {
    if (ControlState* c = Find(id)) c->checked = checked;
}

bool HeadlessDialogHost::GetCheck(int id) const {
    const ControlState* c = Find(id);
    return c && c->checked;
}

void HeadlessDialogHost::SetProgressRange(int id, int low, int high) {
    if (ControlState* c = Find(id)) {
        c->rangeLow = low;
        c->rangeHigh = high;
        if (low <= high) c->pos = std::clamp(c->pos, low, high);
    }
}

void HeadlessDialogHost::SetProgressPos(int id, int pos) {
    // A progress bar keeps its position inside its range.
    if (ControlState* c = Find(id))
        c->pos = c->rangeLow <= c->rangeHigh ? std::clamp(pos, c->rangeLow, c->rangeHigh) : pos;
}

void HeadlessDialogHost::SetTextLimit(int id, int limit) {
    if (ControlState* c = Find(id)) c->limit = std::max(limit, 0);
}

void HeadlessDialogHost::CaretToEnd(int id) {
    if (ControlState* c = Find(id)) c->caretAtEnd = true;
}

void HeadlessDialogHost::SetFocusItem(int id) {
    if (Find(id)) focus_ = id;
}

WindowHandle HeadlessDialogHost::Handle() {
    return WindowHandle(channel_);
}

}  // namespace headless
}  // namespace zem::platform
