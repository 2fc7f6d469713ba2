#include "platform/win32/ui/system_dll_search.h"

#include <windows.h>

#include "platform/trace.h"

namespace zem::platform::win32::ui {
namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

}  // namespace

void KeepDllSearchInSystemFolder() {
    // Looked up: Windows 7 has it only with its loader update.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Without it the current folder at least leaves the search; the program's folder stays.
    SetDllDirectoryW(L"");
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
