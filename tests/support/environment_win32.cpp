#include <windows.h>

#include "platform/system.h"
#include "tests/support/environment.h"

namespace zem::test {
namespace {

std::wstring Wide(const std::string& utf8) {
    const std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
    return path.wstring();
}

void RemoveWideTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
                RemoveWideTree(path);
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ::RemoveDirectoryW(path.c_str());
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

// The process environment itself: the program reads it through GetEnvironmentVariableW and
// libcurl through GetEnvironmentVariableA, neither of which sees the C runtime's copy.
void SetEnvironment(const std::string& name, const std::string& value) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

void UnsetEnvironment(const std::string& name) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
}

std::optional<std::string> EnvironmentOf(const std::string& name) {
    const std::wstring wideName = Wide(name);
    DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return Utf8(std::filesystem::path(value));
}

std::optional<std::filesystem::path> CardDriveRoot() {
    const std::optional<std::string> letter = EnvironmentOf("ZEM_TEST_CARD_DRIVE");
    if (!letter || letter->size() != 2 || (*letter)[1] != ':') return std::nullopt;
    const std::filesystem::path root = *letter + "\\";
    if (!std::filesystem::is_directory(root)) return std::nullopt;
    return root;
}

namespace {

bool IsDriveRoot(const std::filesystem::path& folder) {
    return folder.has_root_name() && folder == folder.root_path();
}

}  // namespace

std::string CardProgramPath(const std::filesystem::path& cardRoot) {
    if (IsDriveRoot(cardRoot)) return Utf8(cardRoot / "zem.exe");
    return "\\\\?\\" + Utf8(cardRoot / "zem.exe");
}

std::optional<CardDrive> CardDriveOf(const std::filesystem::path& cardRoot) {
    if (!IsDriveRoot(cardRoot)) return std::nullopt;
    return CardDrive{Utf8(cardRoot.root_name()), "."};
}

int RenameOntoFolderError() {
    return ERROR_ACCESS_DENIED;
}

// By hand on the \\?\ form: std::filesystem stops at MAX_PATH and misreads that prefix.
void RemoveTree(const std::filesystem::path& absolute) {
    std::wstring text = absolute.wstring();
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    if (text.rfind(L"\\\\?\\", 0) != 0) text = L"\\\\?\\" + text;
    RemoveWideTree(text);
}

bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link,
              bool directory) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (directory) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// Wine's own calls between Windows and host paths; absent on Windows itself.
using ToHostPath = char*(__cdecl*)(const wchar_t*);
using FromHostPath = wchar_t*(__cdecl*)(const char*);

// The host path of `path`, quoted for a command line; empty when there is no host.
std::wstring QuotedHostPath(ToHostPath toHost, const std::filesystem::path& path) {
    char* host = toHost ? toHost(path.c_str()) : nullptr;
    if (!host) return {};
    const std::wstring quoted = L"\"" + FromUtf8(host).wstring() + L"\"";
    ::HeapFree(::GetProcessHeap(), 0, host);
    return quoted;
}

bool RunHostLn(const std::wstring& arguments) {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto fromHost = reinterpret_cast<FromHostPath>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
    wchar_t* ln = fromHost ? fromHost("/bin/ln") : nullptr;
    if (!ln) return false;
    std::wstring command = L"ln " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(ln, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::HeapFree(::GetProcessHeap(), 0, ln);
    if (!started) return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool MakeHostLink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool hard) {
    auto toHost = reinterpret_cast<ToHostPath>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toHost) {
        return hard ? ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != 0
                    : MakeLink(target, link, false);
    }
    const std::wstring from = QuotedHostPath(toHost, target), to = QuotedHostPath(toHost, link);
    if (from.empty() || to.empty() || !RunHostLn((hard ? L"" : L"-s ") + from + L" " + to)) {
        return false;
    }
    // A host program's process cannot be waited for from here: the link shows when it is made.
    for (int waited = 0; waited < 10000; waited += 10) {
        if (::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        ::Sleep(10);
    }
    return false;
}

bool IsExecutableFile(const std::filesystem::path& path) {
    return std::filesystem::is_regular_file(path);
}

std::filesystem::path LongPath(const std::filesystem::path& absolute) {
    std::wstring text = absolute.wstring();
    if (text.size() < MAX_PATH - 12 || text.rfind(L"\\\\?\\", 0) == 0) return absolute;
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    return std::filesystem::path(L"\\\\?\\" + text);
}

// GetTempPathW takes TMP first, then TEMP.
void UseTempDirectory(ScopedEnvironment& env, const std::filesystem::path& folder) {
    env.Set("TMP", Utf8(folder));
    env.Set("TEMP", Utf8(folder));
}

std::filesystem::path UsePrivateTempIn(ScopedEnvironment& env,
                                       const std::filesystem::path& folder) {
    UseTempDirectory(env, folder);
    const auto reported = platform::PrivateTempDirectory();
    if (!reported) return {};
    const std::string& text = *reported;
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace zem::test
