#include "platform/ui/win32/dialog_win32.h"

#include <commctrl.h>

#include <vector>

#include "platform/ui/win32/dialog_template_builder.h"
#include "platform/ui/win32/open_windows.h"
#include "platform/ui/win32/wide_text.h"
#include "platform/ui/win32/window_placement.h"

namespace zem::platform {

std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& tmpl, Dialog& dialog) {
    return std::make_unique<win32::ui::Win32DialogHost>(tmpl, dialog);
}

// The caller's thread owns the dialog and blocks in its message loop, as with the system's
// own modal calls: a worker's dialog needs no hop to the window thread.
int Dialog::DoModal() {
    auto host = CreateDialogHost(template_, *this);
    const int result = host->RunModal();
    HandleClosed();
    return result;
}

namespace win32::ui {
namespace {

// Edits take as much text as memory allows; the status box outgrows the default limit.
constexpr LPARAM kUnlimitedText = 0x7FFFFFFE;

bool IsEditKind(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::RichEdit;
}

}  // namespace

Win32DialogHost::Win32DialogHost(const DialogTemplate& tmpl, Dialog& dialog)
    : template_(tmpl), dialog_(dialog) {}

Win32DialogHost::~Win32DialogHost() {
    if (channel_) channel_->Disconnect();
    if (window_) DestroyWindow(window_);
    if (largeIcon_) DestroyIcon(largeIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

int Win32DialogHost::RunModal() {
    const std::vector<std::uint32_t> words = BuildDialogTemplate(template_);
    // A dialog that stays out of the task bar belongs to the one it was opened from.
    HWND owner = template_.showInTaskbar ? nullptr : InnermostOpenWindow();
    const auto* data = reinterpret_cast<const DLGTEMPLATE*>(words.data());
    HWND created = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), data, owner, DialogProc,
                                              reinterpret_cast<LPARAM>(this));
    if (!created) return -1;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner_ = owner;
    }
    if (!ended_) {
        CentreWindow(window_, owner);
        ShowWindow(window_, SW_SHOW);
        RunMessageLoop();
    }
    channel_->Disconnect();
    // The owner comes back before this window goes, so that it is the one activated.
    if (disabledOwner_) EnableWindow(disabledOwner_, TRUE);
    PopOpenWindow(window_);
    DestroyWindow(window_);
    window_ = nullptr;
    return result_;
}

void Win32DialogHost::RunMessageLoop() {
    MSG message;
    while (!ended_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT belongs to the loop outside this one.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32DialogHost::EndDialog(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    // Messages still on their way find a closed window and do nothing, as after EndDialog.
    if (channel_) channel_->Disconnect();
    if (window_) {
        ShowWindow(window_, SW_HIDE);
        PostMessageW(window_, WM_NULL, 0, 0);  // wakes the loop
    }
}

BOOL Win32DialogHost::Initialise(HWND window) {
    window_ = window;
    ChannelTarget& target = *this;
    channel_ = std::make_shared<Win32WindowChannel>(window, &target);
    PushOpenWindow(window);
    for (const ControlTemplate& control : template_.controls)
        if (IsEditKind(control.kind))
            SendDlgItemMessageW(window, control.id, EM_SETLIMITTEXT, kUnlimitedText, 0);
    // True lets the system put the focus on the first control that takes it.
    return dialog_.HandleInit(*this) ? TRUE : FALSE;
}

INT_PTR CALLBACK Win32DialogHost::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* host = reinterpret_cast<Win32DialogHost*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        return host->Initialise(window);
    }
    auto* host = reinterpret_cast<Win32DialogHost*>(GetWindowLongPtrW(window, DWLP_USER));
    return host ? host->HandleDialogMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32DialogHost::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const unsigned programMessage = ProgramMessage(message)) {
        DeliverMessage(programMessage, wParam, lParam);
        return TRUE;
    }
    switch (message) {
        case WM_COMMAND:
            // Button clicks, Enter (the default button) and Escape or the close box (IDCANCEL).
            if (HIWORD(wParam) == BN_CLICKED && !ended_)
                dialog_.HandleCommand(static_cast<int>(LOWORD(wParam)));
            return TRUE;
        case kShowItemMessage:
            DeliverShowItem(static_cast<int>(wParam), lParam != 0);
            return TRUE;
        case kEnableItemMessage:
            DeliverEnableItem(static_cast<int>(wParam), lParam != 0);
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(largeIcon_);
        default:
            return FALSE;
    }
}

void Win32DialogHost::DeliverMessage(unsigned message, WParam wParam, LParam lParam) {
    if (!ended_) dialog_.HandleMessage(message, wParam, lParam);
}

void Win32DialogHost::DeliverShowItem(int controlId, bool show) {
    if (!ended_) ShowItem(controlId, show);
}

void Win32DialogHost::DeliverEnableItem(int controlId, bool enable) {
    if (!ended_) EnableItem(controlId, enable);
}

HWND Win32DialogHost::Item(int id) const {
    return window_ ? GetDlgItem(window_, id) : nullptr;
}

bool Win32DialogHost::IsEditItem(HWND item) const {
    const ControlTemplate* control = template_.Find(GetDlgCtrlID(item));
    return control && IsEditKind(control->kind);
}

bool Win32DialogHost::HasItem(int id) const {
    return Item(id) != nullptr;
}

void Win32DialogHost::SetItemText(int id, const std::string& text) {
    HWND item = Item(id);
    if (!item) return;
    SetWindowTextW(item, Widen(text).c_str());
    if (IsEditItem(item)) SendMessageW(item, EM_SETMODIFY, FALSE, 0);
}

std::string Win32DialogHost::GetItemText(int id) const {
    HWND item = Item(id);
    if (!item) return {};
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    const int length = GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return Narrow(text);
}

void Win32DialogHost::AppendItemText(int id, const std::string& text) {
    HWND item = Item(id);
    if (!item) return;
    if (!IsEditItem(item)) {
        SetItemText(id, GetItemText(id) + text);
        return;
    }
    // Replacing the empty selection at the end leaves the rest of the text alone; the program's
    // own addition does not count as an edit of the user's.
    const LRESULT modified = SendMessageW(item, EM_GETMODIFY, 0, 0);
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(item));
    SendMessageW(item, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(item, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(item, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
}

bool Win32DialogHost::IsItemModified(int id) const {
    HWND item = Item(id);
    return item && IsEditItem(item) && SendMessageW(item, EM_GETMODIFY, 0, 0) != 0;
}

void Win32DialogHost::EnableItem(int id, bool enable) {
    if (HWND item = Item(id)) EnableWindow(item, enable ? TRUE : FALSE);
}

bool Win32DialogHost::IsItemEnabled(int id) const {
    HWND item = Item(id);
    return item && IsWindowEnabled(item);
}

void Win32DialogHost::ShowItem(int id, bool show) {
    if (HWND item = Item(id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// The control's own state, whether or not the dialog is on screen yet.
bool Win32DialogHost::IsItemVisible(int id) const {
    HWND item = Item(id);
    return item && (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32DialogHost::SetCheck(int id, bool checked) {
    if (HWND item = Item(id))
        SendMessageW(item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32DialogHost::GetCheck(int id) const {
    HWND item = Item(id);
    return item && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32DialogHost::SetProgressRange(int id, int low, int high) {
    if (HWND item = Item(id)) SendMessageW(item, PBM_SETRANGE32, low, high);
}

void Win32DialogHost::SetProgressPos(int id, int pos) {
    if (HWND item = Item(id)) SendMessageW(item, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void Win32DialogHost::SetTextLimit(int id, int limit) {
    if (HWND item = Item(id)) SendMessageW(item, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void Win32DialogHost::CaretToEnd(int id) {
    HWND item = Item(id);
    if (!item) return;
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(item));
    SendMessageW(item, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(item, EM_SCROLLCARET, 0, 0);
}

void Win32DialogHost::SetFocusItem(int id) {
    // Through the dialog manager, so that the default button follows the focus.
    if (HWND item = Item(id))
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

void Win32DialogHost::SetTitle(const std::string& title) {
    if (window_) SetWindowTextW(window_, Widen(title).c_str());
}

void Win32DialogHost::SetIcon(const IconHandle& icon) {
    if (!window_) return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(icon.resourceId), IMAGE_ICON,
                                             GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                             LR_DEFAULTCOLOR));
    };
    HICON large = load(SM_CXICON, SM_CYICON);
    HICON small = load(SM_CXSMICON, SM_CYSMICON);
    if (!large || !small) {
        if (large) DestroyIcon(large);
        if (small) DestroyIcon(small);
        return;
    }
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (largeIcon_) DestroyIcon(largeIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    largeIcon_ = large;
    smallIcon_ = small;
}

WindowHandle Win32DialogHost::Handle() {
    return WindowHandle(channel_);
}

}  // namespace win32::ui
}  // namespace zem::platform
