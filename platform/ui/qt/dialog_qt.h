// DialogHost on Qt: one modal run of a dialog template as a QDialog with absolutely placed
// child widgets, sized in dialog units of its font. Window thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui/qt/controls.h"
#include "platform/ui/qt/dialog_units.h"
#include "platform/ui/qt/window_handle_qt.h"

namespace zem::platform::qt {

class DialogWindow;

class QtDialogHost final : public DialogHost, private ChannelTarget {
  public:
    QtDialogHost(const DialogTemplate& tmpl, Dialog& dialog);
    ~QtDialogHost() override;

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

    // For tests and the screenshot: the window and a control's widget (null when missing).
    DialogWindow* Window() const { return window_.get(); }
    QWidget* ItemWidget(int id) const;

  private:
    void DeliverMessage(unsigned message, WParam wParam, LParam lParam) override;
    void DeliverShowItem(int controlId, bool show) override;
    void DeliverEnableItem(int controlId, bool enable) override;

    void BuildControls();
    void FocusFirstTabStop();
    Control* Find(int id) const;

    const DialogTemplate& template_;
    Dialog& dialog_;
    std::unique_ptr<DialogWindow> window_;
    DialogBaseUnits units_;
    std::vector<std::unique_ptr<Control>> controls_;  // template order
    std::map<int, Control*> byId_;                    // the first control of each id
    std::shared_ptr<QtWindowChannel> channel_;
    bool ended_ = false;
    int result_ = kIdCancel;
};

// The host of the innermost dialog that is running, or null; window thread only (tests).
QtDialogHost* InnermostDialogHost();

}  // namespace zem::platform::qt
