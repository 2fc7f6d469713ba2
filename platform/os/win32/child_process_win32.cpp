// Win32 child programs behind platform/child_process.h.
#include <windows.h>

#include <map>
#include <mutex>

#include "platform/child_process.h"
#include "platform/command_line_argument.h"
#include "platform/files.h"
#include "platform/system.h"

namespace zem::platform {
namespace {

// The handles of the children, so that an exit code can still be asked for after the end.
std::mutex g_childrenMutex;
std::map<pid_t, HANDLE> g_children;

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(),
                          static_cast<int>(wide.size()));
    return wide;
}

HANDLE ChildHandle(pid_t pid) {
    std::lock_guard lock(g_childrenMutex);
    auto it = g_children.find(pid);
    return it == g_children.end() ? nullptr : it->second;
}

}  // namespace

pid_t SpawnChild(const std::string& path, const std::vector<std::string>& arguments) {
    const std::wstring program = Wide(path);
    std::wstring line;
    AppendCommandLineArgument(line, program);
    for (const std::string& a : arguments) {
        line += L' ';
        AppendCommandLineArgument(line, Wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &child)) {
        return 0;
    }
    ::CloseHandle(child.hThread);
    const auto pid = static_cast<pid_t>(child.dwProcessId);
    std::lock_guard lock(g_childrenMutex);
    g_children[pid] = child.hProcess;
    return pid;
}

std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
    HANDLE process = ChildHandle(pid);
    if (!process) return std::nullopt;
    if (::WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

void ReapChild(pid_t pid) {
    std::lock_guard lock(g_childrenMutex);
    auto it = g_children.find(pid);
    if (it == g_children.end() || ::WaitForSingleObject(it->second, 0) != WAIT_OBJECT_0) return;
    ::CloseHandle(it->second);
    g_children.erase(it);
}

std::string AbsoluteProgramPath(const std::string& program) {
    std::string path = NativePath(program);
    const bool absolute =
        (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.rfind("\\\\", 0) == 0;
    if (!absolute) path = CurrentDirectory() + "\\" + path;
    return path;
}

}  // namespace zem::platform
