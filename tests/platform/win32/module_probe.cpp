// A helper the system tests start under other names and places: writes what the platform says
// of the running program, then its arguments, one a line, into the file its first argument
// names. Arguments are taken wide, as the program's own are.
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/log_upload.h"
#include "platform/system.h"

namespace {

std::string Utf8(const wchar_t* wide) {
    const std::u8string text = std::filesystem::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    std::ofstream out(std::filesystem::path(argv[1]), std::ios::binary);
    const std::string module = zem::platform::ModulePath();
    out << module << "\n"
        << zem::device::LogFolderPath(module).value_or("(no log folder)") << "\n"
        << zem::platform::CurrentDirectory() << "\n";
    for (int i = 2; i < argc; ++i) out << Utf8(argv[i]) << "\n";
    ::LocalFree(argv);
    return out ? 0 : 1;
}
