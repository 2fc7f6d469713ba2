// One control of a dialog built from its template: the Qt widget and the operations the
// program may call on it. Kinds answer only what they have; the rest does nothing.
// Window thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dialog_template.h"

class QWidget;

namespace zem::platform::qt {

class Control {
  public:
    virtual ~Control() = default;

    virtual QWidget* Widget() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    virtual void AppendText(const std::string& text) { SetText(Text() + text); }
    virtual bool IsModified() const { return false; }
    virtual void SetCheck(bool) {}
    virtual bool IsChecked() const { return false; }
    virtual void SetRange(int, int) {}
    virtual void SetPosition(int) {}
    virtual void SetTextLimit(int) {}
    virtual void CaretToEnd() {}
};

// The control for `tmpl` as a child of `parent`, with its caption and styles (the dialog
// places it).
// `onClick` is called with the control's id when a button is clicked.
std::unique_ptr<Control> CreateControl(const ControlTemplate& tmpl, QWidget* parent,
                                       const std::function<void(int)>& onClick);

}  // namespace zem::platform::qt
