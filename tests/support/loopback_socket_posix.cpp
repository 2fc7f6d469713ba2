#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace zem::test {
namespace {

bool Readable(int fd, std::chrono::milliseconds timeout) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(timeout.count())) > 0;
}

class PosixConnection final : public LoopbackConnection {
  public:
    // Each send leaves at once: held for the peer's acknowledgement (Nagle's rule), a small
    // piece after another would wait out the peer's delayed acknowledgement, a delay that a
    // relay standing for a line must not add.
    explicit PosixConnection(int fd) : fd_(fd) {
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~PosixConnection() override { ::close(fd_); }
    Receipt ReceiveSome(std::string& into, std::size_t size,
                        std::chrono::milliseconds timeout) override {
        if (!Readable(fd_, timeout)) return Receipt::Quiet;
        std::string buffer(size, '\0');
        ssize_t n = ::recv(fd_, buffer.data(), size, 0);
        if (n <= 0) return Receipt::Ended;
        into.append(buffer.data(), static_cast<std::size_t>(n));
        return Receipt::Data;
    }
    bool Send(const std::string& bytes) override {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<LoopbackConnection> ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixConnection>(fd);
}

// The queue of connections not yet accepted is long: a relay or a front takes many at once.
LoopbackListener::LoopbackListener() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    socket_ = fd;
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    ::close(static_cast<int>(socket_));
}

std::unique_ptr<LoopbackConnection> LoopbackListener::Accept(std::chrono::milliseconds timeout) {
    const int fd = static_cast<int>(socket_);
    if (!Readable(fd, timeout)) return nullptr;
    int connection = ::accept(fd, nullptr, nullptr);
    if (connection < 0) return nullptr;
    return std::make_unique<PosixConnection>(connection);
}

}  // namespace zem::test
