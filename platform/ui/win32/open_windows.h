// The dialogs that are open, innermost last, over every thread. Message boxes, the save
// dialog and dialogs that stay out of the task bar are owned by the innermost one, as the
// framework on Windows does. Any thread.
#pragma once

#include <windows.h>

namespace zem::platform::win32::ui {

void PushOpenWindow(HWND window);
void PopOpenWindow(HWND window);
HWND InnermostOpenWindow();  // null when none is open

}  // namespace zem::platform::win32::ui
