// The dialog base class. A program dialog derives from it, names its template and overrides
// the handlers; the UI implementation linked into the binary (Qt, Win32 or headless) supplies
// the window behind it through DialogHost.
#pragma once

#include <memory>
#include <string>

#include "platform/dialog_template.h"
#include "platform/window_handle.h"
#include "platform/window_types.h"

namespace zem::platform {

class Dialog;

// The window of one modal run. Made by the UI implementation; window thread only.
class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // Builds the window, calls Dialog::HandleInit, runs until EndDialog; returns its result.
    virtual int RunModal() = 0;
    virtual void EndDialog(int result) = 0;

    virtual bool HasItem(int id) const = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::string GetItemText(int id) const = 0;
    // Edit controls: appends at the end without resetting the rest, in time proportional to `text`.
    virtual void AppendItemText(int id, const std::string& text) = 0;
    // True when the user has edited the control's text since the program last set it.
    virtual bool IsItemModified(int id) const = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual bool IsItemEnabled(int id) const = 0;
    virtual void ShowItem(int id, bool show) = 0;
    virtual bool IsItemVisible(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool GetCheck(int id) const = 0;
    virtual void SetProgressRange(int id, int low, int high) = 0;
    virtual void SetProgressPos(int id, int pos) = 0;
    virtual void SetTextLimit(int id, int limit) = 0;
    virtual void CaretToEnd(int id) = 0;  // and scroll it into view
    virtual void SetFocusItem(int id) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetIcon(const IconHandle& icon) = 0;
    virtual WindowHandle Handle() = 0;
};

// Provided by the UI implementation linked into the binary.
std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& tmpl, Dialog& dialog);

class Dialog {
  public:
    explicit Dialog(const DialogTemplate& tmpl) : template_(tmpl) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Any thread: the caller waits for its result; the thread it runs on is the screen's
    // (platform::WhereModalsRun). Each UI implementation defines it.
    int DoModal();

    const DialogTemplate& Template() const { return template_; }
    bool IsOpen() const { return host_ != nullptr; }

    // Window thread only, while the dialog is open.
    WindowHandle Handle() const { return host_ ? host_->Handle() : WindowHandle{}; }
    bool HasItem(int id) const { return host_ && host_->HasItem(id); }
    void SetItemText(int id, const std::string& text) {
        if (host_) host_->SetItemText(id, text);
    }
    std::string GetItemText(int id) const { return host_ ? host_->GetItemText(id) : std::string(); }
    void AppendItemText(int id, const std::string& text) {
        if (host_) host_->AppendItemText(id, text);
    }
    bool IsItemModified(int id) const { return host_ && host_->IsItemModified(id); }
    void EnableItem(int id, bool enable) {
        if (host_) host_->EnableItem(id, enable);
    }
    bool IsItemEnabled(int id) const { return host_ && host_->IsItemEnabled(id); }
    void ShowItem(int id, bool show) {
        if (host_) host_->ShowItem(id, show);
    }
    bool IsItemVisible(int id) const { return host_ && host_->IsItemVisible(id); }
    void SetCheck(int id, bool checked) {
        if (host_) host_->SetCheck(id, checked);
    }
    bool GetCheck(int id) const { return host_ && host_->GetCheck(id); }
    void SetProgressRange(int id, int low, int high) {
        if (host_) host_->SetProgressRange(id, low, high);
    }
    void SetProgressPos(int id, int pos) {
        if (host_) host_->SetProgressPos(id, pos);
    }
    void SetTextLimit(int id, int limit) {
        if (host_) host_->SetTextLimit(id, limit);
    }
    void CaretToEnd(int id) {
        if (host_) host_->CaretToEnd(id);
    }
    void SetFocusItem(int id) {
        if (host_) host_->SetFocusItem(id);
    }
    void SetTitle(const std::string& title) {
        if (host_) host_->SetTitle(title);
    }
    void SetIcon(IconHandle icon) {
        if (host_) host_->SetIcon(icon);
    }
    void EndDialog(int result) {
        if (host_) host_->EndDialog(result);
    }

    // Called by the DialogHost on the window thread.
    bool HandleInit(DialogHost& host) {
        host_ = &host;
        return OnInitDialog();
    }
    void HandleCommand(int controlId) { OnCommand(controlId); }
    void HandleMessage(unsigned message, WParam wParam, LParam lParam) {
        OnMessage(message, wParam, lParam);
    }
    void HandleClosed() { host_ = nullptr; }

  protected:
    // Return false when the handler has set the focus itself.
    virtual bool OnInitDialog() { return true; }
    // Button clicks. The default ends the dialog for OK (id 1) and Cancel (id 2, also Escape).
    virtual void OnCommand(int controlId) {
        if (controlId == kIdOk)
            OnOK();
        else if (controlId == kIdCancel)
            OnCancel();
    }
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }
    // Posted messages (kWmUser and above).
    virtual void OnMessage(unsigned, WParam, LParam) {}

  private:
    const DialogTemplate& template_;
    DialogHost* host_ = nullptr;
};

}  // namespace zem::platform
