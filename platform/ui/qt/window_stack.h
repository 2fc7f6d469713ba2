// The dialogs that are open, innermost last. Message boxes, the save dialog and dialogs that
// stay out of the task bar are owned by the innermost one, as the framework on Windows does.
// Window thread only.
#pragma once

#include <functional>

class QWidget;

namespace zem::platform::qt {

void PushOpenWindow(QWidget* window);
void PopOpenWindow(QWidget* window);
QWidget* InnermostOpenWindow();  // null when none is open
void ForEachOpenWindow(const std::function<void(QWidget*)>& visit);

}  // namespace zem::platform::qt
