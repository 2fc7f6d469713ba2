#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/posix/file_standing.h"

namespace zem::platform::posix {
namespace {

std::string FolderOf(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

}  // namespace

Standing StandingOf(int fd, const std::string& native, struct stat& opened) {
    struct stat folder;
    if (::fstat(fd, &opened) != 0 || ::stat(FolderOf(native).c_str(), &folder) != 0) {
        return Standing::Elsewhere;
    }
    if (S_ISLNK(opened.st_mode)) return Standing::Link;
    // A mount at the name (a file bound over it) lies on another device than its folder.
    if (opened.st_dev != folder.st_dev) return Standing::Elsewhere;
    if (S_ISDIR(opened.st_mode)) return Standing::Folder;
    if (!S_ISREG(opened.st_mode)) return Standing::Special;
    if (opened.st_nlink > 1) return Standing::SecondName;
    return Standing::Alone;
}

int RefusalError(Standing standing) {
    switch (standing) {
        case Standing::Alone:
            return 0;
        case Standing::Link:
            return ELOOP;
        case Standing::SecondName:
            return EMLINK;
        case Standing::Elsewhere:
            return EXDEV;
        case Standing::Folder:
            return EISDIR;
        case Standing::Special:
            break;
    }
    return EINVAL;
}

bool StillNamed(const std::string& native, const struct stat& opened) {
    struct stat now;
    return ::lstat(native.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
           now.st_ino == opened.st_ino;
}

bool JudgePath(const std::string& native, Standing& standing, struct stat& opened) {
    const int fd = ::open(native.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    standing = StandingOf(fd, native, opened);
    ::close(fd);
    return true;
}

}  // namespace zem::platform::posix
