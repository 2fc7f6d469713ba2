/* A stand-in for a library planted on the card, under a system DLL's name: when a process
   loads it, it leaves a file named after itself in the folder ZEM_PROBE_LOG names. Its code
   running at all is what must never happen. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(L"ZEM_PROBE_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    wchar_t self[MAX_PATH];
    DWORD selfLength = GetModuleFileNameW(module, self, MAX_PATH);
    if (selfLength == 0 || selfLength >= MAX_PATH) return TRUE;
    const wchar_t* name = self;
    for (const wchar_t* c = self; *c; ++c) {
        if (*c == L'\\' || *c == L'/') name = c + 1;
    }
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    lstrcatW(path, L".loaded");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, self, selfLength * sizeof(wchar_t), &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
