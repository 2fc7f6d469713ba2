#include "service/http/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zem::service {

namespace {

int PortOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

UniqueFd OpenListenSocket(const std::string& host, int port, int& boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return UniqueFd();
    UniqueFd socket;
    for (addrinfo* at = found; at && !socket.Valid(); at = at->ai_next) {
        UniqueFd candidate(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    at->ai_protocol));
        if (!candidate.Valid()) continue;
        int on = 1;
        ::setsockopt(candidate.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(candidate.Get(), at->ai_addr, at->ai_addrlen) == 0 &&
            ::listen(candidate.Get(), SOMAXCONN) == 0) {
            socket = std::move(candidate);
        }
    }
    ::freeaddrinfo(found);
    if (socket.Valid()) boundPort = PortOf(socket.Get());
    return socket;
}

}  // namespace zem::service
