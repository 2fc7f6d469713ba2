// Sending the rest of an answer that its worker handed over, as fast as the client reads it.
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>

#include "service/http/connection_gate.h"
#include "service/http/gate_connection.h"

namespace zem::service {

void ConnectionGate::StartWriting(Connection& connection, bool keep) {
    connection.state = Connection::State::Writing;
    connection.keepAfterWriting = keep;
    connection.lastWrite = Clock::now();
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.fd = connection.fd.Get();
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, connection.fd.Get(), &event);
    connection.watched = true;
    Flush(connection);
}

void ConnectionGate::Flush(Connection& connection) {
    int fd = connection.fd.Get();
    while (connection.unsentAt < connection.unsent.size()) {
        std::size_t left = connection.unsent.size() - connection.unsentAt;
        ssize_t n = ::send(fd, connection.unsent.data() + connection.unsentAt, left,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.unsentAt += static_cast<std::size_t>(n);
            unsentBudget_ += static_cast<std::size_t>(n);
            connection.lastWrite = Clock::now();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // on when the socket is writable again
        } else {
            return Close(fd);
        }
    }
    connection.unsent = std::string();
    connection.unsentAt = 0;
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
    connection.watched = false;
    if (connection.keepAfterWriting)
        Resume(connection);
    else
        Linger(connection);
}

}  // namespace zem::service
