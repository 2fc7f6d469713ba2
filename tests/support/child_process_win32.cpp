#include <windows.h>

#include "platform/command_line_argument.h"
#include "tests/support/child_process.h"

namespace zem::test {
std::optional<int> RunProgram(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout) {
    std::wstring line;
    platform::AppendCommandLineArgument(line, program.wstring());
    for (const auto& argument : arguments) {
        line += L' ';
        platform::AppendCommandLineArgument(
            line, std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &child)) {
        return std::nullopt;
    }
    ::CloseHandle(child.hThread);
    std::optional<int> result;
    if (::WaitForSingleObject(child.hProcess, static_cast<DWORD>(timeout.count())) ==
        WAIT_OBJECT_0) {
        DWORD code = 0;
        if (::GetExitCodeProcess(child.hProcess, &code)) result = static_cast<int>(code);
    } else {
        ::TerminateProcess(child.hProcess, 1);
    }
    ::CloseHandle(child.hProcess);
    return result;
}

}  // namespace zem::test
