// Finding the windows of the program under test: top-level windows by exact title, owned by a
// process chosen by its id or by the file name of its executable.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zem::tests::driver {

struct ProcessFilter {
    DWORD pid = 0;           // when not 0, only this process
    std::wstring imageName;  // else, processes whose executable has this file name (any case)
};

bool Matches(const ProcessFilter& filter, HWND window);

// Visible top-level windows of matching processes whose title is exactly `title`.
std::vector<HWND> FindWindowsByTitle(const ProcessFilter& filter, const std::wstring& title);

// The window's text (title or control text) through WM_GETTEXT, which works across processes.
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// Child windows in creation order (the dialog's template order), all levels.
std::vector<HWND> Descendants(HWND window);

}  // namespace zem::tests::driver
