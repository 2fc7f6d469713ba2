// POSIX child programs behind platform/child_process.h.
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/system.h"

extern char** environ;

namespace zem::platform {

pid_t SpawnChild(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReapChild(pid_t pid) {
    ::waitpid(pid, nullptr, WNOHANG);
}

std::string AbsoluteProgramPath(const std::string& program) {
    std::string path = NativePath(program);
    if (!path.empty() && path[0] != '/') path = CurrentDirectory() + "/" + path;
    return path;
}

}  // namespace zem::platform
