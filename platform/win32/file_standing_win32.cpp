#include "platform/win32/file_standing.h"

namespace zem::platform::win32 {
namespace {

std::wstring FullPath(const std::wstring& path) {
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size < full.size() ? size : 0);
    return full;
}

std::wstring FinalPath(HANDLE handle) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (size == 0) return {};
    std::wstring final(size, L'\0');
    size = ::GetFinalPathNameByHandleW(handle, final.data(), size, flags);
    final.resize(size < final.size() ? size : 0);
    return final;
}

std::wstring FinalPathOfFolder(const std::wstring& folder) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::wstring final = FinalPath(handle);
    ::CloseHandle(handle);
    return final;
}

// Where the folder holding `path` keeps its name: the folder's final path and the name.
std::wstring ExpectedFinalPath(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    const std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) return {};
    std::wstring folder = full.substr(0, slash);
    if (folder.empty() || folder.back() == L':') folder += L'\\';  // a drive's root
    std::wstring expected = FinalPathOfFolder(folder);
    if (expected.empty()) return {};
    if (expected.back() != L'\\') expected += L'\\';
    return expected + full.substr(slash + 1);
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

Standing StandingOf(HANDLE handle, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return Standing::Unknown;
    // Opened as itself, a reparse point can go without touching what it leads to.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Standing::Link;
    const std::wstring final = FinalPath(handle);
    const std::wstring expected = ExpectedFinalPath(path);
    if (final.empty() || expected.empty()) return Standing::Unknown;
    if (!SameIgnoringCase(final, expected)) return Standing::Elsewhere;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Standing::Folder;
    if (info.nNumberOfLinks > 1) return Standing::SecondName;
    return Standing::Alone;
}

DWORD RefusalError(Standing standing) {
    switch (standing) {
        case Standing::Alone:
            return ERROR_SUCCESS;
        case Standing::Link:
            return ERROR_CANT_ACCESS_FILE;
        case Standing::SecondName:
            return ERROR_TOO_MANY_LINKS;
        case Standing::Elsewhere:
            return ERROR_NOT_SAME_DEVICE;
        case Standing::Folder:
            return ERROR_ACCESS_DENIED;
        case Standing::Unknown:
            break;
    }
    return ERROR_INVALID_FUNCTION;
}

std::wstring NtPathOf(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

}  // namespace zem::platform::win32
