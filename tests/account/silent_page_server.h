// A loopback server whose policy page connection closes before any status line while the
// logo below it is served: what a site looks like when only the page transfer breaks.
// The test server always answers with a status, so this one speaks raw HTTP itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace zem::test {

class SilentPageServer {
  public:
    explicit SilentPageServer(std::string logo) : logo_(std::move(logo)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentPageServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    SilentPageServer(const SilentPageServer&) = delete;
    SilentPageServer& operator=(const SilentPageServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    void Serve() {
        // Bounded: a few connections, and the loop checks for the end every 20 ms.
        for (int served = 0; served < 16 && !stop_;) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            ++served;
            std::string request = ReadHead(connection);
            if (request.find("qv-logo") != std::string::npos) {
                std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(logo_.size()) +
                    "\r\nConnection: close\r\n\r\n" + logo_;
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    static std::string ReadHead(int connection) {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0) break;
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

    std::string logo_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zem::test
