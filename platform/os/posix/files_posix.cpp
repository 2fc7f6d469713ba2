// POSIX file operations behind platform/files.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/os/posix/file_standing.h"

namespace zem::platform {

using detail::InjectedFailure;
namespace {

using posix::Standing;

int ErrorOfKind(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::NoSpace:
            return ENOSPC;
        case FileErrorKind::WriteProtected:
            return EROFS;
        case FileErrorKind::AccessDenied:
            return EACCES;
        case FileErrorKind::InUse:
            return EBUSY;
        case FileErrorKind::PathTooLong:
            return ENAMETOOLONG;
        case FileErrorKind::Other:
            break;
    }
    return EIO;
}

bool Refused(int error) {
    errno = error;
    return false;
}

// Whether `native` is a file that stands alone there, and is still that file now.
bool StandsAlone(const std::string& native) {
    Standing standing;
    struct stat opened;
    if (!posix::JudgePath(native, standing, opened)) return false;
    if (standing != Standing::Alone) return Refused(posix::RefusalError(standing));
    return posix::StillNamed(native, opened) || Refused(EAGAIN);
}

class PosixFile final : public File {
  public:
    PosixFile(int fd, std::string path, std::int64_t size = -1)
        : fd_(fd), path_(std::move(path)), size_(size) {}
    ~PosixFile() override { Close(); }

    std::int64_t Read(void* buffer, std::size_t size) override {
        if (fd_ < 0 || InjectedFailure(FileOp::Read, path_)) return -1;
        for (;;) {
            ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0) return n;
            if (errno != EINTR) return -1;
        }
    }

    bool Write(const void* data, std::size_t size) override {
        if (fd_ < 0 || InjectedFailure(FileOp::Write, path_)) return false;
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::write(fd_, p, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Flush() override {
        if (fd_ < 0 || InjectedFailure(FileOp::Flush, path_)) return false;
        return ::fsync(fd_) == 0;
    }

    void ExpectWholeRead() override {
        if (fd_ < 0) return;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_WILLNEED);
    }

    std::int64_t Size() override { return size_; }

    bool SeekTo(std::int64_t offset) override {
        if (fd_ < 0 || offset < 0 || InjectedFailure(FileOp::Read, path_)) return false;
        return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
    }

    bool Close() override {
        if (fd_ < 0) return true;
        bool ok = !InjectedFailure(FileOp::Close, path_);
        if (::close(fd_) != 0) ok = false;
        fd_ = -1;
        return ok;
    }

  private:
    int fd_;
    std::string path_;
    std::int64_t size_;
};

}  // namespace

bool detail::InjectedFailure(FileOp op, const std::string& nativePath) {
    if (!detail::FaultInjected(op, nativePath)) return false;
    errno = ErrorOfKind(detail::InjectedErrorKind());
    return true;
}

int LastFileError() {
    return errno;
}

FileErrorKind ClassifyFileError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return FileErrorKind::NoSpace;
        case EROFS:
            return FileErrorKind::WriteProtected;
        case EACCES:
        case EPERM:
            return FileErrorKind::AccessDenied;
        case EBUSY:
        case ETXTBSY:
            return FileErrorKind::InUse;
        case ENAMETOOLONG:
            return FileErrorKind::PathTooLong;
        default:
            return FileErrorKind::Other;
    }
}

std::string FileErrorText(int error) {
    if (error == 0) return {};
    char buffer[256] = {};
    // The GNU form returns its text, which need not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

std::string NativePath(const std::string& cardPath) {
    std::string native = cardPath;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::int64_t FileSize64(const std::string& path) {
    struct stat st;
    if (::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool CreateDirectoryAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::CreateDirectory, native)) return false;
    return ::mkdir(native.c_str(), 0777) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    std::string src = NativePath(from), dst = NativePath(to);
    if (InjectedFailure(FileOp::Rename, src) || !StandsAlone(src)) return false;
    // renameat2 gives the Windows promise atomically; where the file system lacks it,
    // fall back to a checked rename.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;
    if (::lstat(dst.c_str(), &st) == 0) return false;
    return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool RenameReplace(const std::string& from, const std::string& to) {
    std::string src = NativePath(from), dst = NativePath(to);
    if (InjectedFailure(FileOp::Rename, src) || !StandsAlone(src)) return false;
    return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool DeleteFileAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::Delete, native)) return false;
    // unlink removes a link itself, a hard link's one name, never a target.
    Standing standing;
    struct stat opened;
    if (!posix::JudgePath(native, standing, opened)) return false;
    if (standing == Standing::Folder || standing == Standing::Elsewhere) {
        return Refused(posix::RefusalError(standing));
    }
    if (!posix::StillNamed(native, opened)) return Refused(EAGAIN);
    return ::unlink(native.c_str()) == 0;
}

bool RemoveDirectoryAt(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::RemoveDirectory, native)) return false;
    return ::rmdir(native.c_str()) == 0;
}

bool SetExecutable(const std::string& path) {
    std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return false;
    return ::chmod(native.c_str(), st.st_mode | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
}

std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::List, native)) return std::nullopt;
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return std::nullopt;
    std::vector<DirEntry> entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = native + "/" + name;
        struct stat st;
        bool isLink = ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        bool isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, isDir, name[0] == '.', isLink});
    }
    ::closedir(dir);
    return entries;
}

std::unique_ptr<File> File::Open(const std::string& path, Mode mode) {
    std::string native = NativePath(path);
    if (InjectedFailure(FileOp::Open, native)) return nullptr;
    // Non-blocking only while opening: a FIFO at the path must not stall the caller.
    int flags = O_RDONLY | O_NONBLOCK;
    if (mode == Mode::WriteTruncate) flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == Mode::CreateNew) flags = O_WRONLY | O_CREAT | O_EXCL;
    if (mode == Mode::ReadOwn) flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    if (mode == Mode::AppendExisting) flags = O_WRONLY | O_APPEND | O_NOFOLLOW;
    int fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (mode == Mode::ReadOwn || mode == Mode::AppendExisting) {
        struct stat opened;
        const Standing standing = posix::StandingOf(fd, native, opened);
        if (standing != Standing::Alone) {
            ::close(fd);
            Refused(posix::RefusalError(standing));
            return nullptr;
        }
    }
    std::int64_t size = -1;
    if (mode == Mode::Read || mode == Mode::ReadOwn) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        if (S_ISREG(st.st_mode)) {
            size = static_cast<std::int64_t>(st.st_size);
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    return std::make_unique<PosixFile>(fd, native, size);
}

// The POSIX judgement compares devices, which a folder keeps; nothing to remember.
FolderPlaceMemory::FolderPlaceMemory() = default;
FolderPlaceMemory::~FolderPlaceMemory() = default;

}  // namespace zem::platform
