// DialogHost on Win32: one run of a dialog template as a window the system builds from the
// template in memory, with the program's own message loop. The dialog belongs to the thread
// that runs it: the window thread for the main window, the worker for the dialogs it opens.
// That thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/dialog.h"
#include "platform/ui/win32/window_handle_win32.h"

namespace zem::platform::win32::ui {

class Win32DialogHost final : public DialogHost, private ChannelTarget {
  public:
    Win32DialogHost(const DialogTemplate& tmpl, Dialog& dialog);
    ~Win32DialogHost() override;

    int RunModal() override;
    void EndDialog(int result) override;

    bool HasItem(int id) const override;
    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) const override;
    void AppendItemText(int id, const std::string& text) override;
    bool IsItemModified(int id) const override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) const override;
    void ShowItem(int id, bool show) override;
    bool IsItemVisible(int id) const override;
    void SetCheck(int id, bool checked) override;
    bool GetCheck(int id) const override;
    void SetProgressRange(int id, int low, int high) override;
    void SetProgressPos(int id, int pos) override;
    void SetTextLimit(int id, int limit) override;
    void CaretToEnd(int id) override;
    void SetFocusItem(int id) override;
    void SetTitle(const std::string& title) override;
    void SetIcon(const IconHandle& icon) override;
    WindowHandle Handle() override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL Initialise(HWND window);
    void RunMessageLoop();

    void DeliverMessage(unsigned message, WParam wParam, LParam lParam) override;
    void DeliverShowItem(int controlId, bool show) override;
    void DeliverEnableItem(int controlId, bool enable) override;

    HWND Item(int id) const;
    bool IsEditItem(HWND item) const;

    const DialogTemplate& template_;
    Dialog& dialog_;
    HWND window_ = nullptr;
    HWND disabledOwner_ = nullptr;  // the owner this run disabled, enabled again at its end
    HICON largeIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::shared_ptr<Win32WindowChannel> channel_;
    bool ended_ = false;
    int result_ = kIdCancel;
};

}  // namespace zem::platform::win32::ui
