// RunApplication on Win32: the control libraries, the program's arguments from the wide
// command line, then the program's instance on this thread.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/application.h"
#include "platform/ui/win32/system_dll_search.h"
#include "platform/ui/win32/ui_thread_win32.h"
#include "platform/ui/win32/wide_text.h"

namespace zem::platform {
namespace {

// The arguments after the program's name, as the user typed them (any script, not the ANSI
// code page's view of them).
std::vector<std::string> WideArguments() {
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(win32::ui::Narrow(list[i]));
    LocalFree(list);
    return arguments;
}

// The rich edit control of the consent dialog, from the system folder only: the program runs
// from a card, and a library of that name beside it must never be loaded instead.
void LoadRichEdit() {
    win32::ui::LoadSystemLibrary(L"riched20.dll");
}

void InitialiseControls() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);  // 8
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    LoadRichEdit();
}

}  // namespace

int RunApplication(int /*argc*/, char** /*argv*/,
                   const std::function<void(const std::vector<std::string>& arguments)>& instance) {
    // Done at the process's start already; here again for a program whose loader calls no
    // TLS callback.
    win32::ui::KeepDllSearchInSystemFolder();
    // The shell's "open" and the file dialogs want a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    InitialiseControls();
    win32::ui::StartUiThread();
    instance(WideArguments());
    win32::ui::StopUiThread();
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

}  // namespace zem::platform
