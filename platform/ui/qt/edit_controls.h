// Edit controls: single-line (QLineEdit), multi-line (QPlainTextEdit) and the read-only rich
// edit (QTextEdit). Window thread only.
#pragma once

#include <memory>

#include "platform/ui/qt/controls.h"

namespace zem::platform::qt {

std::unique_ptr<Control> CreateEditControl(const ControlTemplate& tmpl, QWidget* parent);
std::unique_ptr<Control> CreateRichEditControl(const ControlTemplate& tmpl, QWidget* parent);

}  // namespace zem::platform::qt
