// ShowMessageBox on Win32: the system's message box, on the caller's thread, owned by the
// innermost open dialog.
#include <windows.h>

#include "platform/ui.h"
#include "platform/ui/win32/open_windows.h"
#include "platform/ui/win32/wide_text.h"

namespace zem::platform {
namespace {

// The caption of every message box.
constexpr wchar_t kApplicationName[] = L"ZEM";

}  // namespace

int ShowMessageBox(const std::string& text, unsigned flags) {
    // The program's flags and results are the system's own values.
    const UINT type = flags & (kMbButtonMask | kMbIconMask | kMbDefaultSecond);
    const int answer = MessageBoxW(win32::ui::InnermostOpenWindow(), win32::ui::Widen(text).c_str(),
                                   kApplicationName, type);
    if (answer != 0) return answer;
    // The box could not be shown: what closing it would have given.
    return (flags & kMbButtonMask) == kMbYesNo ? kIdNo : kIdOk;
}

}  // namespace zem::platform
