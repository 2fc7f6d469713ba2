#include "tests/service/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace zem::test {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

RawConnection::RawConnection(int port, const std::string& source, int receiveBuffer) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before the connection, so that the window it offers is small from the start.
    if (fd >= 0 && receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        fd_ = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds limit) {
    std::string all = std::move(pending_);
    pending_.clear();
    Clock::time_point deadline = Clock::now() + limit;
    char buffer[65536];
    while (fd_ >= 0) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, RemainingMs(deadline)) <= 0) break;
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds limit) {
    Clock::time_point deadline = Clock::now() + limit;
    char buffer[4096];
    while (fd_ >= 0) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, RemainingMs(deadline)) <= 0) return false;
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string RawConnection::ReadAnswer(std::chrono::milliseconds limit) {
    Clock::time_point deadline = Clock::now() + limit;
    char buffer[65536];
    for (;;) {
        std::size_t headEnd = pending_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::size_t at = pending_.find("Content-Length: ");
            std::size_t length =
                at < headEnd ? std::strtoul(pending_.c_str() + at + 16, nullptr, 10) : 0;
            if (pending_.size() >= headEnd + 4 + length) {
                std::string answer = pending_.substr(0, headEnd + 4 + length);
                pending_.erase(0, answer.size());
                return answer;
            }
        }
        pollfd waiting{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&waiting, 1, RemainingMs(deadline)) <= 0) return {};
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string FormRequest(const std::string& path, const std::string& body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace zem::test
