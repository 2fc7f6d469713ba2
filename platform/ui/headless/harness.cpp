
#include <cstdio>
#include <cstdlib>

#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/ui/headless/dialog_headless.h"
#include "platform/ui/headless/headless_ui.h"
#include "platform/ui/headless/ui_state.h"

namespace zem::platform::headless {
namespace {

// UTF-16 units of a UTF-8 character starting with `lead`, and its byte length.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The start of `text` that fits `limit` UTF-16 units, as an edit control refuses the rest.
std::string CutToLimit(const std::string& text, int limit) {
    if (limit <= 0) return text;
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(text[end]));
        const std::size_t needed = length == 4 ? 2 : 1;
        if (units + needed > static_cast<std::size_t>(limit)) break;
        units += needed;
        end = std::min(text.size(), end + length);
    }
    return text.substr(0, end);
}

bool IsEdit(const ControlState& c) {
    return c.tmpl.kind == ControlKind::Edit || c.tmpl.kind == ControlKind::RichEdit;
}

bool IsButton(const ControlState& c) {
    return c.tmpl.kind == ControlKind::PushButton || c.tmpl.kind == ControlKind::DefPushButton ||
           c.tmpl.kind == ControlKind::CheckBox;
}

}  // namespace

// ---- ModalDialog

bool ModalDialog::Click(int id) {
    ControlState* c = host_->Find(id);
    if (host_->Ended() || !c || !IsButton(*c) || !c->enabled || !c->visible) return false;
    if (c->tmpl.kind == ControlKind::CheckBox) c->checked = !c->checked;
    if (c->tmpl.style & kStyleTabStop) host_->SetFocusFromUser(id);
    host_->GetDialog().HandleCommand(id);
    return true;
}

bool ModalDialog::Type(int id, const std::string& text) {
    ControlState* c = host_->Find(id);
    if (host_->Ended() || !c || !IsEdit(*c) || !c->enabled || !c->visible ||
        (c->tmpl.style & kStyleReadOnly) || c->tmpl.kind == ControlKind::RichEdit)
        return false;
    c->text = CutToLimit(text, c->limit);
    c->modified = true;
    c->caretAtEnd = true;
    host_->SetFocusFromUser(id);
    return true;
}

void ModalDialog::PressEscape() {
    if (!host_->Ended()) host_->GetDialog().HandleCommand(kIdCancel);
}

void ModalDialog::SetFocus(int id) {
    if (host_->Find(id)) host_->SetFocusFromUser(id);
}

bool ModalDialog::Has(int id) const {
    return host_->HasItem(id);
}
std::string ModalDialog::Text(int id) const {
    return host_->GetItemText(id);
}
bool ModalDialog::Enabled(int id) const {
    return host_->IsItemEnabled(id);
}
bool ModalDialog::Visible(int id) const {
    return host_->IsItemVisible(id);
}
bool ModalDialog::Checked(int id) const {
    return host_->GetCheck(id);
}
bool ModalDialog::Modified(int id) const {
    return host_->IsItemModified(id);
}

bool ModalDialog::CaretAtEnd(int id) const {
    const ControlState* c = host_->Find(id);
    return c && c->caretAtEnd;
}

std::pair<int, int> ModalDialog::Range(int id) const {
    const ControlState* c = host_->Find(id);
    return c ? std::pair(c->rangeLow, c->rangeHigh) : std::pair(0, 0);
}

int ModalDialog::Pos(int id) const {
    const ControlState* c = host_->Find(id);
    return c ? c->pos : 0;
}

int ModalDialog::Limit(int id) const {
    const ControlState* c = host_->Find(id);
    return c ? c->limit : 0;
}

std::string ModalDialog::Title() const {
    return host_->Title();
}
int ModalDialog::Icon() const {
    return host_->Icon();
}
int ModalDialog::Focus() const {
    return host_->Focus();
}
bool ModalDialog::Ended() const {
    return host_->Ended();
}
int ModalDialog::Result() const {
    return host_->Result();
}
int ModalDialog::TemplateId() const {
    return host_->Template().id;
}
platform::Dialog& ModalDialog::GetDialog() const {
    return host_->GetDialog();
}
WindowHandle ModalDialog::Handle() const {
    return host_->Handle();
}

// ---- OpenDialog

OpenDialog::OpenDialog(std::unique_ptr<HeadlessDialogHost> host)
    : ModalDialog(host.get()), owned_(std::move(host)) {}

OpenDialog::OpenDialog(OpenDialog&& other) noexcept
    : ModalDialog(other.host_), owned_(std::move(other.owned_)) {
    other.host_ = nullptr;
}

OpenDialog::~OpenDialog() {
    if (!owned_) return;
    owned_->EndDialog(kIdCancel);
    owned_->GetDialog().HandleClosed();
}

// ---- Harness

Harness::Harness() : windowThread_(std::this_thread::get_id()) {
    UiState& ui = UiState::Get();
    if (ui.HasWindowThread()) {
        std::fputs("headless::Harness: another harness exists\n", stderr);
        std::abort();
    }
    ui.Attach(windowThread_);
    SetProgramStarter(StartRecordedProgram);
}

Harness::~Harness() {
    for (const ProgramStartRecord& start : ProgramStarts())
        if (start.pid > 0) ReapChild(start.pid);
    SetProgramStarter({});
    UiState::Get().Detach();
}

OpenDialog Harness::Open(platform::Dialog& dialog) {
    auto host = std::make_unique<HeadlessDialogHost>(dialog.Template(), dialog);
    HeadlessDialogHost* raw = host.get();
    OpenDialog open(std::move(host));
    raw->Open();
    return open;
}

std::size_t Harness::Pending() const {
    return UiState::Get().Pending();
}

std::size_t Harness::PumpPending() {
    UiState& ui = UiState::Get();
    // Only what is queued now: a worker that keeps posting cannot hold the test here.
    std::size_t count = ui.Pending();
    std::size_t ran = 0;
    while (ran < count && ui.RunNext()) ++ran;
    return ran;
}

bool Harness::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    UiState& ui = UiState::Get();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (ui.RunNext()) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return done();
        // Short slices: `done` may also turn true without a queued call.
        ui.WaitForCall(std::min(deadline, now + std::chrono::milliseconds(5)));
    }
    return true;
}

void Harness::OnModal(int templateId, ModalScript script) {
    UiState::Get().WithScript([&](UiState::Script& s) { s.modal[templateId] = std::move(script); });
}

void Harness::AnswerMessageBox(int answer) {
    UiState::Get().WithScript([&](UiState::Script& s) { s.messageBoxAnswers.push_back(answer); });
}

void Harness::AnswerSaveDialog(std::optional<std::string> path) {
    UiState::Get().WithScript(
        [&](UiState::Script& s) { s.saveAnswers.push_back(std::move(path)); });
}

void Harness::SetShellOpenResult(bool opened) {
    UiState::Get().WithScript([&](UiState::Script& s) { s.shellOpenResult = opened; });
}

void Harness::EnableProgramStart(bool enable) {
    UiState::Get().WithScript([&](UiState::Script& s) { s.startPrograms = enable; });
}

std::vector<MessageBoxRecord> Harness::MessageBoxes() const {
    return UiState::Get().WithRecords([](const UiState::Records& r) { return r.messageBoxes; });
}

std::vector<SaveDialogRecord> Harness::SaveDialogs() const {
    return UiState::Get().WithRecords([](const UiState::Records& r) { return r.saveDialogs; });
}

std::vector<ShellOpenRecord> Harness::ShellOpens() const {
    return UiState::Get().WithRecords([](const UiState::Records& r) { return r.shellOpens; });
}

std::vector<ProgramStartRecord> Harness::ProgramStarts() const {
    return UiState::Get().WithRecords([](const UiState::Records& r) { return r.programStarts; });
}

std::vector<ModalRunRecord> Harness::ModalRuns() const {
    return UiState::Get().WithRecords([](const UiState::Records& r) { return r.modalRuns; });
}

std::optional<int> Harness::WaitForProgram(std::size_t index, std::chrono::milliseconds timeout) {
    const std::vector<ProgramStartRecord> starts = ProgramStarts();
    if (index >= starts.size() || starts[index].pid <= 0) return std::nullopt;
    return WaitChild(starts[index].pid, timeout);
}

}  // namespace zem::platform::headless
