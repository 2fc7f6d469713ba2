// The user's private temporary folder behind platform/system.h.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace zem::platform {
namespace {

// lstat does not look through a link named by the last component, but a trailing slash
// would make it do so.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A real directory (not a link), owned by the effective user, with no access for group or
// others: nobody else can read what goes in or replace it.
bool IsPrivateDirectory(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The session's runtime folder, when it is set and really the user's alone (a value left
// from another user after su, or an open folder, is not).
std::optional<std::string> RuntimeDirectory() {
    std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (runtime.empty()) return std::nullopt;
    runtime = WithoutTrailingSlashes(runtime);
    if (runtime.front() != '/' || !IsPrivateDirectory(runtime)) return std::nullopt;
    return runtime;
}

std::optional<std::string> OwnFolderInTemp() {
    std::string own = TempDirectory() + "/zem-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!IsPrivateDirectory(own)) return std::nullopt;
    return own;
}

}  // namespace

std::optional<std::string> PrivateTempDirectory() {
    if (std::optional<std::string> runtime = RuntimeDirectory()) return runtime;
    return OwnFolderInTemp();
}

}  // namespace zem::platform
