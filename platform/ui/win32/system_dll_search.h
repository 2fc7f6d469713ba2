// Every library the program loads after its start comes from the system folder, never from
// the program's folder: the program runs from a card, and whoever writes the card could put a
// DLL of a system library's name there. The imports that Windows would look for beside the
// program are delay-loaded (cmake/delay_load.cmake), so this runs before any of them.
#pragma once

namespace zem::platform::win32::ui {

// Limits the search of every later load to the system folder, then loads from there the
// libraries that system libraries load for themselves later on, by name and with a search
// of their own that the limit does not reach (seen under Wine). Runs by itself before the C
// runtime starts (a TLS callback at process attach); calling it again changes nothing. The
// program's main thread.
void KeepDllSearchInSystemFolder();

// The system folder's library NAME ("riched20.dll"), loaded by its full path; null when it
// cannot be. Any thread.
void* LoadSystemLibrary(const wchar_t* name);

}  // namespace zem::platform::win32::ui
