// Starting a program on Win32. The program file is named to CreateProcessW directly, so the
// system never searches the PATH (or the program's folder) for a file of that name.
#include <windows.h>

#include "platform/command_line_argument.h"
#include "platform/files.h"
#include "platform/os/win32/wide_text.h"
#include "platform/process.h"
#include "platform/system.h"

namespace zem::platform {
namespace {

bool IsAbsolute(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && path[0] == path[1];
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    if (std::optional<bool> started = detail::StartThroughStandIn(program, arguments)) {
        return *started;
    }
    const std::string native = NativePath(program);
    const std::string path = IsAbsolute(native) ? native : CurrentDirectory() + "\\" + native;
    const DWORD attributes = ::GetFileAttributesW(win32::WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    const std::wstring widePath = win32::WidePath(path);
    std::wstring line;
    AppendCommandLineArgument(line, win32::Widen(path));
    for (const auto& argument : arguments) {
        line += L' ';
        AppendCommandLineArgument(line, win32::Widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(widePath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started)) {
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

}  // namespace zem::platform
