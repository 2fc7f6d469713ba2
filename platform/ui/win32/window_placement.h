// Where a dialog opens: centred over the window it belongs to, or on its monitor's work area
// when it belongs to none, and never beyond the work area's edges, as the framework on
// Windows places its dialogs. Window thread of `window` only.
#pragma once

#include <windows.h>

namespace zem::platform::win32::ui {

void CentreWindow(HWND window, HWND owner);

}  // namespace zem::platform::win32::ui
