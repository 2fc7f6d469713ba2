// ShellOpen on Win32: the shell's "open" verb, on the caller's thread.
#include <windows.h>

#include <shellapi.h>

#include "platform/ui.h"
#include "platform/ui/win32/apartment_scope.h"
#include "platform/ui/win32/wide_text.h"

namespace zem::platform {

bool ShellOpen(const std::string& target) {
    if (target.empty()) return false;
    win32::ui::ApartmentScope apartment;
    const std::wstring wide = win32::ui::Widen(target);
    // No owner, no parameters, no folder of its own: shown normally.
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace zem::platform
