#include <winsock2.h>

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace zem::test {
namespace {

// Winsock is started once per process and left running.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
}

bool Readable(SOCKET s, std::chrono::milliseconds timeout) {
    WSAPOLLFD waiting{s, POLLRDNORM, 0};
    return ::WSAPoll(&waiting, 1, static_cast<INT>(timeout.count())) > 0;
}

class WinsockConnection final : public LoopbackConnection {
  public:
    explicit WinsockConnection(SOCKET s) : socket_(s) {}
    ~WinsockConnection() override { ::closesocket(socket_); }
    Receipt ReceiveSome(std::string& into, std::size_t size,
                        std::chrono::milliseconds timeout) override {
        if (!Readable(socket_, timeout)) return Receipt::Quiet;
        std::string buffer(size, '\0');
        int n = ::recv(socket_, buffer.data(), static_cast<int>(size), 0);
        if (n <= 0) return Receipt::Ended;
        into.append(buffer.data(), static_cast<std::size_t>(n));
        return Receipt::Data;
    }
    bool Send(const std::string& bytes) override {
        return ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }

  private:
    SOCKET socket_;
};

}  // namespace

std::unique_ptr<LoopbackConnection> ConnectLoopback(int port) {
    StartWinsock();
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return nullptr;
    }
    return std::make_unique<WinsockConnection>(s);
}

// The queue of connections not yet accepted is long: a relay or a front takes many at once.
LoopbackListener::LoopbackListener() {
    StartWinsock();
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, SOMAXCONN) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(s);
        throw std::runtime_error("cannot listen on loopback");
    }
    socket_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    ::closesocket(static_cast<SOCKET>(socket_));
}

std::unique_ptr<LoopbackConnection> LoopbackListener::Accept(std::chrono::milliseconds timeout) {
    const SOCKET s = static_cast<SOCKET>(socket_);
    if (!Readable(s, timeout)) return nullptr;
    SOCKET connection = ::accept(s, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return nullptr;
    return std::make_unique<WinsockConnection>(connection);
}

}  // namespace zem::test
