// Reading a connection: its bytes through the framer into memory or a spool file, and the
// refusals that end it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "service/http/connection_gate.h"
#include "service/http/gate_connection.h"
#include "service/http/gate_io.h"
#include "service/http/request_log.h"

namespace zem::service {

namespace {

constexpr std::size_t kReadBuffer = 64 << 10;
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

const char* Reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Internal Server Error";
    }
}

}  // namespace

// A client that sends a request in pieces and waits for each to be acknowledged (Nagle's
// rule: a proxy's head, then its body) would wait for the delayed acknowledgement, some
// 40 ms, between them: the part read so far is acknowledged at once.
void ConnectionGate::AckPartRead(Connection& connection) {
    if (connection.state != Connection::State::Reading || !connection.framer) return;
    int on = 1;
    ::setsockopt(connection.fd.Get(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

void ConnectionGate::OnReadable(Connection& connection) {
    char buffer[kReadBuffer];
    int fd = connection.fd.Get();
    for (int reads = 0; reads < 16; ++reads) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return AckPartRead(connection);
        if (n <= 0) return Close(fd);
        if (connection.state == Connection::State::Lingering) {
            connection.lingered += static_cast<std::size_t>(n);
            if (connection.lingered > kLingerBytes) return Close(fd);
            continue;
        }
        Take(connection, std::string_view(buffer, static_cast<std::size_t>(n)));
        if (connection.state == Connection::State::InWorker) return;
    }
}

void ConnectionGate::Take(Connection& connection, std::string_view data) {
    while (!data.empty() && connection.state == Connection::State::Reading) {
        if (!connection.framer) {
            connection.framer.emplace(settings_.limits);
            connection.headStart = Clock::now();
        }
        RequestFramer& framer = *connection.framer;
        bool inHead = framer.CurrentPhase() == RequestFramer::Phase::Head;
        RequestFramer::Fed fed = framer.Feed(data);
        if (inHead && framer.CurrentPhase() != RequestFramer::Phase::Head) {
            connection.bodyStart = Clock::now();
        }
        if (framer.CurrentPhase() == RequestFramer::Phase::Refused) {
            return Refuse(connection, framer.RefusalOf().status, framer.RefusalOf().text);
        }
        if (!StoreBody(connection, data.substr(fed.bodyStart, fed.consumed - fed.bodyStart))) {
            return Refuse(connection, 500, "Error: the request could not be received");
        }
        data.remove_prefix(fed.consumed);
        if (framer.CurrentPhase() == RequestFramer::Phase::Body && framer.WantsContinue() &&
            !connection.continueSent) {
            connection.continueSent = true;
            ::send(connection.fd.Get(), "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
        }
        if (framer.CurrentPhase() == RequestFramer::Phase::Complete) Dispatch(connection);
    }
    connection.carry.append(data);
}

bool ConnectionGate::StoreBody(Connection& connection, std::string_view body) {
    if (body.empty()) return true;
    FramedRequest& request = connection.request;
    if (!request.spool.Valid() &&
        connection.body.size() + body.size() <= settings_.memoryBodyBytes) {
        connection.body.append(body);
        return true;
    }
    if (!request.spool.Valid()) {
        request.spool = OpenSpool(settings_.spoolDir);
        if (!request.spool.Valid()) return false;
    }
    request.spoolBytes += body.size();
    return WriteAll(request.spool.Get(), body);
}

void ConnectionGate::Refuse(Connection& connection, int status, const std::string& text) {
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                         std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    ::send(connection.fd.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
    const RequestFramer* framer = connection.framer ? &*connection.framer : nullptr;
    log_(RequestLogLine(connection.remote.ip, framer ? framer->Method() : "",
                        framer ? framer->Path() : "", status, text.size()));
    Linger(connection);
}

// The answer must reach the client before the connection goes: closing with unread bytes
// would reset it. What still arrives is read and dropped, never parsed.
void ConnectionGate::Linger(Connection& connection) {
    ::shutdown(connection.fd.Get(), SHUT_WR);
    connection.state = Connection::State::Lingering;
    connection.framer.reset();
    connection.body.clear();
    connection.carry.clear();
    connection.request = FramedRequest();
    connection.lingerUntil = Clock::now() + kLingerTime;
    WatchConnection(connection, EPOLLIN);
}

}  // namespace zem::service
