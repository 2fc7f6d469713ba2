// Control objects of a dialog, bound to a control id by the data exchange: the counterpart of
// the framework's progress bar and edit objects. Window thread only.
#pragma once

#include <string>

#include "platform/dialog.h"

namespace zem::app {

class BoundControl {
  public:
    void Attach(platform::Dialog& dialog, int controlId) {
        dialog_ = &dialog;
        id_ = controlId;
    }
    int Id() const { return id_; }

  protected:
    platform::Dialog* dialog_ = nullptr;
    int id_ = 0;
};

class ProgressBarControl : public BoundControl {
  public:
    void SetRange(int low, int high) {
        if (dialog_) dialog_->SetProgressRange(id_, low, high);
    }
    void SetPos(int pos) {
        if (dialog_) dialog_->SetProgressPos(id_, pos);
    }
};

class EditControl : public BoundControl {
  public:
    // Caret after the last character, scrolled into view.
    void CaretToEnd() {
        if (dialog_) dialog_->CaretToEnd(id_);
    }
    void AppendText(const std::string& text) {
        if (dialog_) dialog_->AppendItemText(id_, text);
    }
    bool IsModified() const { return dialog_ && dialog_->IsItemModified(id_); }
};

}  // namespace zem::app
