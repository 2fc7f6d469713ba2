#include "tests/support/http2_front.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback_socket.h"

namespace zem::test {
namespace {

using namespace std::chrono_literals;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A port free now: bound, then let go for the front to take.
int FreePort() {
    LoopbackListener probe;
    return probe.Port();
}

}  // namespace

Http2Front::Http2Front(int backendPort, const PemPair& served, bool offerHttp2)
    : port_(FreePort()) {
    folder_ = MakeFolder(hostFolder_);
    WriteFile(folder_ / "cert.pem", served.certificate);
    WriteFile(folder_ / "key.pem", served.key);
    std::vector<std::string> words{"--conf=/dev/null",
                                   "--frontend=127.0.0.1," + std::to_string(port_),
                                   "--backend=127.0.0.1," + std::to_string(backendPort),
                                   "--workers=1",
                                   "--no-ocsp",
                                   "--frontend-http2-max-concurrent-streams=256",
                                   "--accesslog-file=" + hostFolder_ + "/access.log",
                                   "--accesslog-format=$alpn $remote_port $path",
                                   "--errorlog-file=" + hostFolder_ + "/error.log",
                                   hostFolder_ + "/key.pem",
                                   hostFolder_ + "/cert.pem"};
    if (!offerHttp2) words.push_back("--npn-list=http/1.1");
    Launch(std::move(words));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ConnectLoopback(port_)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Stop();
            throw std::runtime_error("HTTP/2 front: nghttpx does not answer (scripts/setup)");
        }
        std::this_thread::sleep_for(10ms);
    }
}

Http2Front::~Http2Front() {
    Stop();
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
