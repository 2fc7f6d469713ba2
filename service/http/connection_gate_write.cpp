// Sending the rest of an answer that its worker handed over, as fast as the client reads it.
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "service/http/connection_gate.h"
#include "service/http/gate_connection.h"

namespace zem::service {

namespace {

// One sendfile call at most, so that one large answer does not hold the loop.
constexpr std::uint64_t kFileChunk = 1u << 20;

enum class Sent { All, Later, Failed };

Sent SendBytes(int fd, const std::string& bytes, std::size_t& at, std::size_t& sent) {
    while (at < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Sent::Later;
        } else {
            return Sent::Failed;
        }
    }
    return Sent::All;
}

// A file that ended before its region fails the answer rather than padding it.
Sent SendRegion(int fd, FileRegion& region, bool& moved) {
    while (region.length > 0) {
        off_t at = static_cast<off_t>(region.offset);
        ssize_t n = ::sendfile(fd, region.file->Get(), &at,
                               static_cast<std::size_t>(std::min(region.length, kFileChunk)));
        if (n > 0) {
            region.offset += static_cast<std::uint64_t>(n);
            region.length -= static_cast<std::uint64_t>(n);
            moved = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Sent::Later;
        } else {
            return Sent::Failed;
        }
    }
    region = FileRegion();
    return Sent::All;
}

}  // namespace

void ConnectionGate::StartWriting(Connection& connection, bool keep) {
    connection.state = Connection::State::Writing;
    connection.keepAfterWriting = keep;
    connection.lastWrite = Clock::now();
    WatchConnection(connection, EPOLLOUT);
    Flush(connection);
}

void ConnectionGate::Flush(Connection& connection) {
    int fd = connection.fd.Get();
    std::size_t sent = 0;
    bool moved = false;
    Sent bytes = SendBytes(fd, connection.unsent, connection.unsentAt, sent);
    unsentBudget_ += sent;
    Sent file = bytes == Sent::All ? SendRegion(fd, connection.unsentFile, moved) : bytes;
    if (sent > 0 || moved) connection.lastWrite = Clock::now();
    if (file == Sent::Later) return;  // on when the socket is writable again
    if (file == Sent::Failed) return Close(fd);
    connection.unsent = std::string();
    connection.unsentAt = 0;
    if (connection.keepAfterWriting)
        Resume(connection);
    else
        Linger(connection);
}

}  // namespace zem::service
