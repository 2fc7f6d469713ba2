// A dialog window without a screen: the state of each control of the template, changed by the
// program through DialogHost and by the test through ModalDialog. Window thread only, except
// for the channel behind Handle().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace zem::platform::headless {

class HeadlessChannel;

struct ControlState {
    ControlTemplate tmpl;
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool modified = false;  // edited by the user since the program last set the text
    int rangeLow = 0;
    int rangeHigh = 100;
    int pos = 0;
    int limit = 0;  // UTF-16 units; 0: none
    bool caretAtEnd = false;
};

class HeadlessDialogHost final : public DialogHost {
  public:
    HeadlessDialogHost(const DialogTemplate& tmpl, Dialog& dialog);
    ~HeadlessDialogHost() override;

    // Initialisation, then the test's script for the template; IDCANCEL if still open.
    int RunModal() override;
    // Initialisation only, for a dialog the test keeps open.
    void Open();
    void EndDialog(int result) override;

    bool HasItem(int id) const override { return Find(id) != nullptr; }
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
    void SetTitle(const std::string& title) override { title_ = title; }
    void SetIcon(const IconHandle& icon) override { icon_ = icon.resourceId; }
    WindowHandle Handle() override;

    ControlState* Find(int id);
    const ControlState* Find(int id) const;
    const DialogTemplate& Template() const { return template_; }
    Dialog& GetDialog() const { return dialog_; }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    const std::string& Title() const { return title_; }
    int Icon() const { return icon_; }
    int Focus() const { return focus_; }
    void SetFocusFromUser(int id) { focus_ = id; }

  private:
    void Initialise();
    void FocusFirstTabStop();

    const DialogTemplate& template_;
    Dialog& dialog_;
    std::vector<ControlState> controls_;
    std::shared_ptr<HeadlessChannel> channel_;
    std::string title_;
    int icon_ = 0;
    int focus_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace zem::platform::headless
