// A loopback server whose policy page connection closes before any status line while the
// logo below it is served: what a site looks like when only the page transfer breaks.
// The test server always answers with a status, so this one speaks raw HTTP itself.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/loopback_socket.h"

namespace zem::test {

class SilentPageServer {
  public:
    explicit SilentPageServer(std::string logo)
        : logo_(std::move(logo)), thread_([this] { Serve(); }) {}
    ~SilentPageServer() {
        stop_ = true;
        thread_.join();
    }
    SilentPageServer(const SilentPageServer&) = delete;
    SilentPageServer& operator=(const SilentPageServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(listener_.Port()); }

  private:
    void Serve() {
        using std::chrono::milliseconds;
        // Bounded: a few connections, and the loop checks for the end every 20 ms.
        for (int served = 0; served < 16 && !stop_;) {
            auto connection = listener_.Accept(milliseconds(20));
            if (!connection) continue;
            ++served;
            std::string request = ReadRequestHead(*connection, milliseconds(2000));
            if (request.find("qv-logo") != std::string::npos) {
                connection->Send(
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(logo_.size()) +
                    "\r\nConnection: close\r\n\r\n" + logo_);
            }
        }
    }

    std::string logo_;
    LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zem::test
