#include "platform/os/win32/file_standing.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace zem::platform::win32 {
namespace {

// The longest path the wide API takes, in UTF-16 code units.
constexpr std::size_t kLongestPath = 32768;

std::wstring FullPath(const std::wstring& path) {
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size < full.size() ? size : 0);
    return full;
}

// Where a handle's file is on its volume, every link resolved: the final path without the
// volume. (GetFinalPathNameByHandleW would say the same, but Wine's stops at MAX_PATH.)
struct Place {
    DWORD volume = 0;
    std::wstring name;
};

std::optional<std::wstring> NameOnVolume(HANDLE handle, void* buffer, std::size_t size) {
    auto* name = static_cast<FILE_NAME_INFO*>(buffer);
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(size))) {
        return std::nullopt;
    }
    return std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
}

// A card's names fit a buffer on the stack; the longest path takes one on the heap, which
// costs a commit and a release of its pages for every file operation (under Wine a flush of
// every thread's address translations).
std::optional<Place> PlaceOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
    alignas(FILE_NAME_INFO) unsigned char
        nearby[offsetof(FILE_NAME_INFO, FileName) + 2 * MAX_PATH * sizeof(wchar_t)];
    std::optional<std::wstring> name = NameOnVolume(handle, nearby, sizeof nearby);
    if (!name && ::GetLastError() == ERROR_MORE_DATA) {
        std::vector<unsigned char> buffer(offsetof(FILE_NAME_INFO, FileName) +
                                          kLongestPath * sizeof(wchar_t));
        name = NameOnVolume(handle, buffer.data(), buffer.size());
    }
    if (!name) return std::nullopt;
    return Place{info.dwVolumeSerialNumber, std::move(*name)};
}

std::optional<Place> PlaceOfFolder(const std::wstring& folder) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    std::optional<Place> place;
    if (::GetFileInformationByHandle(handle, &info)) place = PlaceOf(handle, info);
    ::CloseHandle(handle);
    return place;
}

// Folder places found while a FolderPlaceMemory lives, by the folder's full path.
struct KnownPlaces {
    std::mutex mutex;
    int holders = 0;
    std::map<std::wstring, Place> places;
};

KnownPlaces& Known() {
    static KnownPlaces known;
    return known;
}

// More folders than a card has are not kept, so that memory stays bounded.
constexpr std::size_t kMostKnownPlaces = 4096;

std::optional<Place> RememberedPlaceOfFolder(const std::wstring& folder) {
    KnownPlaces& known = Known();
    {
        std::lock_guard lock(known.mutex);
        if (known.holders == 0) return PlaceOfFolder(folder);
        const auto found = known.places.find(folder);
        if (found != known.places.end()) return found->second;
    }
    std::optional<Place> place = PlaceOfFolder(folder);
    std::lock_guard lock(known.mutex);
    // Only a place found while the memory lived is kept, and the first one found stays.
    if (place && known.holders > 0 && known.places.size() < kMostKnownPlaces) {
        known.places.emplace(folder, *place);
    }
    return place;
}

// Where the folder holding `path` keeps its name: the folder's own place and the name.
std::optional<Place> ExpectedPlace(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    const std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) return std::nullopt;
    std::wstring folder = full.substr(0, slash);
    if (folder.empty() || folder.back() == L':') folder += L'\\';  // a drive's root
    std::optional<Place> place = RememberedPlaceOfFolder(folder);
    if (!place) return std::nullopt;
    if (place->name.empty() || place->name.back() != L'\\') place->name += L'\\';
    place->name += full.substr(slash + 1);
    return place;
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
    const std::optional<Place> place = PlaceOf(handle, info);
    const std::optional<Place> expected = ExpectedPlace(path);
    if (!place || !expected) return Standing::Unknown;
    if (place->volume != expected->volume || !SameIgnoringCase(place->name, expected->name)) {
        return Standing::Elsewhere;
    }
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

namespace zem::platform {

FolderPlaceMemory::FolderPlaceMemory() {
    std::lock_guard lock(win32::Known().mutex);
    ++win32::Known().holders;
}

FolderPlaceMemory::~FolderPlaceMemory() {
    std::lock_guard lock(win32::Known().mutex);
    if (--win32::Known().holders == 0) win32::Known().places.clear();
}

}  // namespace zem::platform
