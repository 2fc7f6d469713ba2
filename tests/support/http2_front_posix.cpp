#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/http2_front.h"
#include "tests/support/loopback_socket.h"

extern char** environ;

namespace zem::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram = "/usr/sbin/nghttpx";

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A port free now: bound, then let go for the front to take.
int FreePort() {
    LoopbackListener probe;
    return probe.Port();
}

bool Answers(int port) {
    return ConnectLoopback(port) != nullptr;
}

}  // namespace

Http2Front::Http2Front(int backendPort, const PemPair& served, bool offerHttp2) {
    static int made = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("zem-h2-front-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(folder_);
    WriteFile(folder_ / "cert.pem", served.certificate);
    WriteFile(folder_ / "key.pem", served.key);
    port_ = FreePort();
    std::vector<std::string> words{kProgram,
                                   "--conf=/dev/null",
                                   "--frontend=127.0.0.1," + std::to_string(port_),
                                   "--backend=127.0.0.1," + std::to_string(backendPort),
                                   "--workers=1",
                                   "--no-ocsp",
                                   "--frontend-http2-max-concurrent-streams=256",
                                   "--accesslog-file=" + (folder_ / "access.log").string(),
                                   "--accesslog-format=$alpn $remote_port $path",
                                   "--errorlog-file=" + (folder_ / "error.log").string(),
                                   (folder_ / "key.pem").string(),
                                   (folder_ / "cert.pem").string()};
    if (!offerHttp2) words.push_back("--npn-list=http/1.1");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Its notices go to its error log, not into the test's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, (folder_ / "start.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, kProgram, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        throw std::runtime_error("HTTP/2 front: nghttpx cannot be started (scripts/setup)");
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Answers(port_)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("HTTP/2 front: nghttpx does not answer");
        }
        std::this_thread::sleep_for(10ms);
    }
}

Http2Front::~Http2Front() {
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string Http2Front::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::vector<FrontRequest> Http2Front::Log() const {
    std::vector<FrontRequest> requests;
    std::ifstream log(folder_ / "access.log");
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        FrontRequest request;
        if (fields >> request.protocol >> request.clientPort >> request.path) {
            requests.push_back(request);
        }
    }
    return requests;
}

}  // namespace zem::test
