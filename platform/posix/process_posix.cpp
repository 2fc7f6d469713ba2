// StartProgram on POSIX: posix_spawn of the file itself, never a search of PATH.
#include <spawn.h>
#include <sys/stat.h>

#include <mutex>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

extern char** environ;

namespace zem::platform {
namespace {

std::mutex& StarterMutex() {
    static std::mutex mutex;
    return mutex;
}

ProgramStarter& Starter() {
    static ProgramStarter starter;
    return starter;
}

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
    ProgramStarter starter;
    {
        std::lock_guard lock(StarterMutex());
        starter = Starter();
    }
    if (starter) return starter(program, arguments);
    const std::string path = AbsoluteProgramPath(program);
    if (!IsRegularFile(path)) return false;
    return Spawn(path, arguments);
}

void SetProgramStarter(ProgramStarter starter) {
    std::lock_guard lock(StarterMutex());
    Starter() = std::move(starter);
}

}  // namespace zem::platform
