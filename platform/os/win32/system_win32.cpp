// Win32 facts behind platform/system.h.
#include <windows.h>

#include "platform/os/win32/wide_text.h"
#include "platform/system.h"

namespace zem::platform {

std::uint16_t UserUiLanguageId() {
    return ::GetUserDefaultUILanguage();
}

std::string ProgramStateFile(const std::string& name) {
    const std::string local = EnvironmentValue("LOCALAPPDATA");
    return local.empty() ? local : local + "\\ZEM\\" + name;
}

std::string TempDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    std::wstring dir(buffer, length);
    // "C:\" keeps its separator; every other folder loses it.
    while (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
    return win32::Narrow(dir);
}

std::string ModulePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return win32::Narrow(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string CurrentDirectory() {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring buffer(size, L'\0');
    DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    if (length == 0 || length >= size) return {};
    return win32::Narrow(buffer.data(), length);
}

std::uint64_t TickCount64() {
    return ::GetTickCount64();
}

void SleepMilliseconds(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

// The process environment itself, not the C runtime's copy, so that values set through
// SetEnvironmentVariableW are seen.
std::string EnvironmentValue(const char* name) {
    const std::wstring wideName = win32::Widen(name);
    DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length == 0 || length >= size) return {};
    return win32::Narrow(value.data(), length);
}

}  // namespace zem::platform
