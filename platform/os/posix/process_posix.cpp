// StartProgram on POSIX: posix_spawn of the file itself, never a search of PATH.
#include <spawn.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

extern char** environ;

namespace zem::platform {
namespace {

std::string AbsoluteProgramPath(const std::string& program) {
    std::string path = NativePath(program);
    if (!path.empty() && path[0] != '/') path = CurrentDirectory() + "/" + path;
    return path;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Spawn(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    if (std::optional<bool> started = detail::StartThroughStandIn(program, arguments)) {
        return *started;
    }
    const std::string path = AbsoluteProgramPath(program);
    if (!IsRegularFile(path)) return false;
    return Spawn(path, arguments);
}

}  // namespace zem::platform
