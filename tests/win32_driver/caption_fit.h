// The driver's check that a window's captions are whole: each button, check box and text of
// the window measured in the dialog face, against the room the control has.
#pragma once

#include <windows.h>

#include <string>

namespace zem::tests::driver {

// One line per control whose caption does not fit ("ID "TEXT" needs W px, has R px"), empty
// when every caption fits; the first line names the dialog face and whether it is
// proportional.
std::wstring ClippedCaptions(HWND window, bool& anyClipped);

}  // namespace zem::tests::driver
