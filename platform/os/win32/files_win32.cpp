// Win32 file operations behind platform/files.h, on the wide API.
#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/os/win32/file_standing.h"
#include "platform/os/win32/wide_text.h"

namespace zem::platform {

using detail::InjectedFailure;
namespace {

using win32::Standing;
using win32::WidePath;

DWORD ErrorOfKind(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::NoSpace:
            return ERROR_DISK_FULL;
        case FileErrorKind::WriteProtected:
            return ERROR_WRITE_PROTECT;
        case FileErrorKind::AccessDenied:
            return ERROR_ACCESS_DENIED;
        case FileErrorKind::InUse:
            return ERROR_SHARING_VIOLATION;
        case FileErrorKind::PathTooLong:
            return ERROR_FILENAME_EXCED_RANGE;
        case FileErrorKind::Other:
            break;
    }
    return ERROR_IO_DEVICE;
}

thread_local DWORD t_lastError = 0;

// Keeps the error of the failed call: later cleanup calls would overwrite GetLastError.
bool Failed() {
    t_lastError = ::GetLastError();
    return false;
}

bool Refused(DWORD error) {
    t_lastError = error;
    return false;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name itself, a link not followed, open to be removed or renamed; folders too, so that a
// folder at a file's name is seen for one.
HANDLE OpenToRemove(const std::wstring& path) {
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    return ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                         nullptr, OPEN_EXISTING, flags, nullptr);
}

// Renames the file open on `handle`; the rename follows nothing at the old name, and a link
// at the new one is replaced as itself.
bool RenameOpened(HANDLE handle, const std::wstring& to, bool replace) {
    const std::wstring target = win32::NtPathOf(to);
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes +
                                      sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    target.copy(info->FileName, target.size());
    return ::SetFileInformationByHandle(handle, FileRenameInfo, info,
                                        static_cast<DWORD>(buffer.size())) ||
           Failed();
}

bool RenameAlone(const std::string& from, const std::string& to, bool replace) {
    const std::wstring path = WidePath(from);
    HANDLE handle = OpenToRemove(path);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    const Standing standing = win32::StandingOf(handle, path);
    const bool ok = standing == Standing::Alone ? RenameOpened(handle, WidePath(to), replace)
                                                : Refused(win32::RefusalError(standing));
    ::CloseHandle(handle);
    return ok;
}

bool RemoveOpened(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) ||
           Failed();
}

// A link the system followed when it was opened (Wine does so with a host's symbolic link,
// which it reports as a plain file) goes only by a rename over it: a new empty file of our
// own takes the name, replacing the link itself, and is then removed.
bool RemoveByReplacing(const std::wstring& path) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle =
        ::CreateFileW((path + L".~zem-gone").c_str(), DELETE | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    const bool replaced = RenameOpened(handle, path, true);
    const bool removed = RemoveOpened(handle);
    ::CloseHandle(handle);
    return replaced && removed;
}

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(WidePath(path).c_str());
}

class Win32File final : public File {
  public:
    Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~Win32File() override { Close(); }

    std::int64_t Read(void* buffer, std::size_t size) override {
        if (handle_ == INVALID_HANDLE_VALUE || InjectedFailure(FileOp::Read, path_)) return -1;
        DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!::ReadFile(handle_, buffer, wanted, &got, nullptr)) return Failed(), -1;
        return got;
    }

    bool Write(const void* data, std::size_t size) override {
        if (handle_ == INVALID_HANDLE_VALUE || InjectedFailure(FileOp::Write, path_)) return false;
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!::WriteFile(handle_, p, piece, &written, nullptr)) return Failed();
            p += written;
            size -= written;
        }
        return true;
    }

    bool Flush() override {
        if (handle_ == INVALID_HANDLE_VALUE || InjectedFailure(FileOp::Flush, path_)) return false;
        return ::FlushFileBuffers(handle_) || Failed();
    }

    std::int64_t Size() override {
        LARGE_INTEGER size;
        if (handle_ == INVALID_HANDLE_VALUE || !::GetFileSizeEx(handle_, &size)) return -1;
        return size.QuadPart;
    }

    bool SeekTo(std::int64_t offset) override {
        if (handle_ == INVALID_HANDLE_VALUE || offset < 0 || InjectedFailure(FileOp::Read, path_)) {
            return false;
        }
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || Failed();
    }

    bool Close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        bool ok = !InjectedFailure(FileOp::Close, path_);
        if (!::CloseHandle(handle_)) ok = Failed();
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE handle_;
    std::string path_;
};

}  // namespace

bool detail::InjectedFailure(FileOp op, const std::string& nativePath) {
    if (!detail::FaultInjected(op, nativePath)) return false;
    t_lastError = ErrorOfKind(detail::InjectedErrorKind());
    return true;
}

int LastFileError() {
    return static_cast<int>(t_lastError);
}

FileErrorKind ClassifyFileError(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorKind::NoSpace;
        case ERROR_WRITE_PROTECT:
            return FileErrorKind::WriteProtected;
        case ERROR_ACCESS_DENIED:
            return FileErrorKind::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileErrorKind::InUse;
        case ERROR_FILENAME_EXCED_RANGE:
            return FileErrorKind::PathTooLong;
        default:
            return FileErrorKind::Other;
    }
}

std::string FileErrorText(int error) {
    if (error == 0) return {};
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string narrow = length > 0 ? win32::Narrow(text, length) : std::string();
    if (text) LocalFree(text);
    while (!narrow.empty() && (narrow.back() == '\n' || narrow.back() == '\r' ||
                               narrow.back() == ' ' || narrow.back() == '.'))
        narrow.pop_back();
    return narrow.empty() ? "error " + std::to_string(error) : narrow;
}

std::string NativePath(const std::string& cardPath) {
    std::string native = cardPath;
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    return native;
}

bool PathExists(const std::string& path) {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Any reparse point counts: a symbolic link, a junction or a mount point may lead off the card.
bool IsLink(const std::string& path) {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::int64_t FileSize64(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CreateDirectoryAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::CreateDirectory, native)) return false;
    return ::CreateDirectoryW(WidePath(native).c_str(), nullptr) || Failed();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    std::string src = NativePath(from), dst = NativePath(to);
    if (InjectedFailure(FileOp::Rename, src)) return false;
    return RenameAlone(src, dst, false);
}

bool RenameReplace(const std::string& from, const std::string& to) {
    std::string src = NativePath(from), dst = NativePath(to);
    if (InjectedFailure(FileOp::Rename, src)) return false;
    return RenameAlone(src, dst, true);
}

bool DeleteFileAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::Delete, native)) return false;
    const std::wstring wide = WidePath(native);
    HANDLE handle = OpenToRemove(wide);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    // A reparse point opened as itself and a hard link's name go through the handle; what the
    // handle holds elsewhere (the target of a link the system followed) stays.
    const Standing standing = win32::StandingOf(handle, wide);
    bool ok = false;
    if (standing == Standing::Alone || standing == Standing::Link ||
        standing == Standing::SecondName) {
        ok = RemoveOpened(handle);
    } else if (standing != Standing::Elsewhere) {
        Refused(win32::RefusalError(standing));
    }
    ::CloseHandle(handle);
    return standing == Standing::Elsewhere ? RemoveByReplacing(wide) : ok;
}

bool RemoveDirectoryAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::RemoveDirectory, native)) return false;
    return ::RemoveDirectoryW(WidePath(native).c_str()) || Failed();
}

// Windows decides by the name what it runs; there is no bit to set.
bool SetExecutable(const std::string& path) {
    return PathExists(path);
}

std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::List, native)) return std::nullopt;
    if (!IsDirectory(native)) return std::nullopt;
    std::wstring pattern = WidePath(native);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    std::vector<DirEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        Failed();
        return std::nullopt;
    }
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD attributes = found.dwFileAttributes;
        entries.push_back({win32::Narrow(name), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

std::unique_ptr<File> File::Open(const std::string& path, Mode mode) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::Open, native)) return nullptr;
    // Others may read but not write while the file is open; FILE_SHARE_DELETE lets a file
    // that is still open be renamed or replaced, as the update does with its staging files.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
    const bool own = mode == Mode::ReadOwn || mode == Mode::AppendExisting;
    if (mode == Mode::WriteTruncate) access = GENERIC_WRITE, disposition = CREATE_ALWAYS;
    if (mode == Mode::CreateNew) access = GENERIC_WRITE, disposition = CREATE_NEW;
    if (mode == Mode::AppendExisting) access = GENERIC_WRITE, disposition = OPEN_EXISTING;
    // FILE_FLAG_OPEN_REPARSE_POINT: CreateNew and AppendExisting must not follow a link that
    // stands at the path.
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (mode == Mode::CreateNew || own) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Every file read here is read from its start to its end (digests, copies, uploads): the
    // system reads ahead while the caller works, which ExpectWholeRead asks for on POSIX.
    if (mode == Mode::Read || mode == Mode::ReadOwn) flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    const std::wstring wide = WidePath(native);
    HANDLE handle =
        ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed(), nullptr;
    if (own) {
        const Standing standing = win32::StandingOf(handle, wide);
        if (standing != Standing::Alone) {
            ::CloseHandle(handle);
            Refused(win32::RefusalError(standing));
            return nullptr;
        }
    }
    // Written only here, and by this handle alone: its writes go on from the end.
    if (mode == Mode::AppendExisting &&
        !::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
        Failed();
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<Win32File>(handle, native);
}

}  // namespace zem::platform
