#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/http2_front.h"

extern char** environ;

namespace zem::test {
namespace {

constexpr const char* kProgram = "/usr/sbin/nghttpx";

}  // namespace

std::filesystem::path Http2Front::MakeFolder(std::string& hostFolder) {
    static int made = 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zem-h2-front-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(folder);
    hostFolder = folder.string();
    return folder;
}

void Http2Front::Launch(std::vector<std::string> words) {
    words.insert(words.begin(), kProgram);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Its notices go to a file, not into the test's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, (folder_ / "start.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, kProgram, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) throw std::runtime_error("HTTP/2 front: nghttpx cannot be started");
    pid_ = pid;
}

void Http2Front::Stop() {
    if (pid_ == 0) return;
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    pid_ = 0;
}

}  // namespace zem::test
