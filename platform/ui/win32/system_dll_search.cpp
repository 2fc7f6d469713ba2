#include "platform/ui/win32/system_dll_search.h"

#include <windows.h>

#include "platform/trace.h"

namespace zem::platform::win32::ui {
namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// Libraries that the system's own libraries, called by the program, load only when they first
// need them. Wine's look for them in the program's folder (the card) whatever the program
// limited the search to; once a library of the name is loaded, every later load by that name
// takes it. Known DLLs and the program's own delay-loaded imports are not here: those never
// come from the program's folder.
constexpr const wchar_t* kLoadedLaterBySystemLibraries[] = {
    L"dhcpcsvc.dll",  // winhttp: proxy discovery through DHCP
    L"iphlpapi.dll",  // winhttp and ws2_32: the network interfaces
    L"dnsapi.dll",    // ws2_32 and iphlpapi: name resolution
    L"uxtheme.dll",   // comctl32 and user32: the visual styles
    L"msimg32.dll",   // uxtheme: drawing the styled controls
    L"version.dll",   // user32 and shell32: version resources
};

// Whether the search of later loads is limited to the system folder (else only the current
// folder left it).
bool LimitSearchToSystemFolder() {
    // Looked up: Windows 7 has it only with its loader update.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    // Without it the current folder at least leaves the search; the program's folder stays.
    SetDllDirectoryW(L"");
    return false;
}

bool g_searchLimited = false;

}  // namespace

void* LoadSystemLibrary(const wchar_t* name) {
    // No heap: this runs before the C runtime has started.
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + static_cast<UINT>(lstrlenW(name)) >= MAX_PATH) return nullptr;
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    // The library's own imports from the system folder too: the limited search, or else the
    // search that starts in the library's folder in place of the program's.
    return LoadLibraryExW(path, nullptr, g_searchLimited ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

void KeepDllSearchInSystemFolder() {
    g_searchLimited = LimitSearchToSystemFolder();
    for (const wchar_t* name : kLoadedLaterBySystemLibraries) LoadSystemLibrary(name);
}

}  // namespace zem::platform::win32::ui

namespace {

// Called by the loader at process attach, after the program's own imports (known DLLs only)
// and before the C runtime, static constructors and main.
void NTAPI KeepDllSearchAtAttach(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) zem::platform::TraceProcessAttach();
    if (reason == DLL_PROCESS_ATTACH) zem::platform::win32::ui::KeepDllSearchInSystemFolder();
}

}  // namespace

// In the C runtime's TLS callback table (.CRT$XLA to .CRT$XLZ, in name order).
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK zem_keep_dll_search_callback = KeepDllSearchAtAttach;
