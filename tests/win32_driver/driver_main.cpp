// zem_driver.exe: drives the windows of the real program from outside, as a user would, for
// the tests under Wine. One command per run; prints its result as UTF-8 and exits 0 when the
// command succeeded, 1 when it failed (no such window, time up), 2 on a usage error.
//
// zem_driver [--pid N | --exe NAME] [--timeout MS] COMMAND ARGUMENTS...
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/win32_driver/driver_commands.h"

namespace {

using zem::tests::driver::DriverOptions;
using zem::tests::driver::WriteUtf8Line;

// Options first, then the command's words.
bool ParseOptions(std::vector<std::wstring>& words, DriverOptions& options) {
    options.process.imageName = L"zem.exe";
    while (!words.empty() && words[0].rfind(L"--", 0) == 0) {
        if (words.size() < 2) return false;
        const std::wstring name = words[0];
        const std::wstring value = words[1];
        words.erase(words.begin(), words.begin() + 2);
        if (name == L"--pid")
            options.process.pid = std::wcstoul(value.c_str(), nullptr, 10);
        else if (name == L"--exe")
            options.process.imageName = value;
        else if (name == L"--timeout")
            options.timeoutMs = std::wcstoul(value.c_str(), nullptr, 10);
        else
            return false;
    }
    return !words.empty();
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> words(list + (count > 0 ? 1 : 0), list + count);
    LocalFree(list);
    DriverOptions options;
    if (!ParseOptions(words, options)) {
        WriteUtf8Line(
            GetStdHandle(STD_ERROR_HANDLE),
            std::wstring(L"usage: zem_driver [--pid N | --exe NAME] [--timeout MS] COMMAND ...\n") +
                zem::tests::driver::CommandSummary());
        return 2;
    }
    const auto result = zem::tests::driver::RunCommand(options, words);
    WriteUtf8Line(GetStdHandle(result.ok ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), result.output);
    return result.ok ? 0 : 1;
}
