#include "service/connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "service/request_log.h"

namespace zem::service {

namespace {

constexpr std::size_t kReadBuffer = 64 << 10;
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr auto kSweepInterval = std::chrono::milliseconds(100);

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

Endpoint EndpointOf(const sockaddr_storage& address) {
    Endpoint endpoint;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        endpoint.port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        endpoint.port = ntohs(v4.sin_port);
    }
    endpoint.ip = text;
    return endpoint;
}

Endpoint LocalEndpoint(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return EndpointOf(address);
}

// An unnamed file: nothing is left behind whatever happens to the process.
UniqueFd OpenSpool(const std::filesystem::path& dir) {
    UniqueFd file(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.Valid()) return file;
    std::string name = (dir / "spool-XXXXXX").string();
    file = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (file.Valid()) ::unlink(name.c_str());
    return file;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

struct ConnectionGate::Connection {
    enum class State { Reading, InWorker, Lingering };
    UniqueFd fd;
    Endpoint remote;
    Endpoint local;
    State state = State::Reading;
    bool watched = false;
    std::optional<RequestFramer> framer;
    std::string body;
    FramedRequest request;
    std::string carry;  // bytes after the request, for the next one
    bool continueSent = false;
    std::size_t lingered = 0;
    Clock::time_point readyAt, headStart, bodyStart, lingerUntil;
};

// The descriptors exist before any other thread can call Stop.
ConnectionGate::ConnectionGate(GateSettings settings, RequestHandler handler, LogSink log)
    : settings_(std::move(settings)),
      handler_(std::move(handler)),
      log_(std::move(log)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (settings_.bodyFloorBytesPerSecond == 0) settings_.bodyFloorBytesPerSecond = 1;
}

ConnectionGate::~ConnectionGate() {
    Stop();
}

void ConnectionGate::Stop() {
    stopping_ = true;
    if (wake_.Valid()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof one);
    }
}

void ConnectionGate::Watch(int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd, &event);
}

bool ConnectionGate::Run(UniqueFd listener) {
    listener_ = std::move(listener);
    if (!listener_.Valid() || !epoll_.Valid() || !wake_.Valid()) return false;
    workers_ = std::make_unique<WorkerPool>(std::max<std::size_t>(settings_.workers, 1));
    laneWorkers_ = std::make_unique<WorkerPool>(std::max<std::size_t>(settings_.laneWorkers, 1));
    Watch(listener_.Get());
    Watch(wake_.Get());
    std::vector<epoll_event> events(256);
    while (!stopping_) {
        int count = ::epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(kSweepInterval.count()));
        for (int i = 0; i < count && !stopping_; ++i) {
            int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == listener_.Get()) {
                Accept();
            } else if (fd == wake_.Get()) {
                std::uint64_t drained = 0;
                [[maybe_unused]] ssize_t n = ::read(wake_.Get(), &drained, sizeof drained);
                TakeReturned();
            } else if (auto found = connections_.find(fd); found != connections_.end()) {
                OnReadable(*found->second);
            }
        }
        if (Clock::now() - lastSweep_ >= kSweepInterval) Sweep();
    }
    // Answers still being written end now; their workers see the socket closed.
    for (auto& [fd, connection] : connections_) {
        if (connection->state == Connection::State::InWorker) ::shutdown(fd, SHUT_RDWR);
    }
    workers_->Shutdown();
    laneWorkers_->Shutdown();
    connections_.clear();
    return true;
}

void ConnectionGate::Accept() {
    for (int accepted = 0; accepted < 256; ++accepted) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int fd = ::accept4(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop asking until some are free again.
                ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, listener_.Get(), nullptr);
                acceptPausedUntil_ = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = UniqueFd(fd);
        connection->remote = EndpointOf(address);
        std::size_t& fromPeer = perPeer_[connection->remote.ip];
        if (settings_.perPeerConnections != 0 && fromPeer >= settings_.perPeerConnections) {
            ++refusedPeers_;
            continue;  // closed by its UniqueFd
        }
        ++fromPeer;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connection->local = LocalEndpoint(fd);
        connection->readyAt = Clock::now();
        connection->watched = true;
        Watch(fd);
        connections_.emplace(fd, std::move(connection));
    }
}

void ConnectionGate::OnReadable(Connection& connection) {
    char buffer[kReadBuffer];
    int fd = connection.fd.Get();
    for (int reads = 0; reads < 16; ++reads) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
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

void ConnectionGate::Dispatch(Connection& connection) {
    connection.request.bytes = connection.framer->Head() + connection.body;
    connection.body.clear();
    connection.body.shrink_to_fit();
    connection.state = Connection::State::InWorker;
    int fd = connection.fd.Get();
    if (connection.watched) ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
    connection.watched = false;
    Connection* handed = &connection;
    const std::vector<std::string>& lane = settings_.lanePaths;
    bool inLane = std::find(lane.begin(), lane.end(), connection.framer->Path()) != lane.end();
    Clock::time_point queued = Clock::now();
    std::string path = connection.framer->Path();
    (inLane ? laneWorkers_ : workers_)->Enqueue([this, fd, handed, inLane, queued, path] {
        bool late = inLane && Clock::now() - queued > settings_.laneWait;
        bool keep = late ? AnswerBusy(fd, *handed, path)
                         : handler_(fd, handed->request, handed->remote, handed->local);
        handed->request = FramedRequest();
        {
            std::lock_guard<std::mutex> lock(returnedMutex_);
            returned_.emplace_back(fd, keep);
        }
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof one);
    });
}

// The request was received whole, so the connection can go on after this answer.
bool ConnectionGate::AnswerBusy(int fd, Connection& connection, const std::string& path) {
    const std::string text = "Error: too many logins at once, try again";
    std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Retry-After: 5\r\nContent-Length: " +
        std::to_string(text.size()) + "\r\n\r\n" + text;
    FramedStream stream(fd, connection.request, connection.remote, connection.local,
                        settings_.writeStall);
    log_(RequestLogLine(connection.remote.ip, "POST", path, 503, text.size()));
    return stream.write(answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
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
    if (!connection.watched) Watch(connection.fd.Get());
    connection.watched = true;
}

void ConnectionGate::Close(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    auto peer = perPeer_.find(found->second->remote.ip);
    if (peer != perPeer_.end() && --peer->second == 0) perPeer_.erase(peer);
    connections_.erase(found);
}

void ConnectionGate::TakeReturned() {
    std::vector<std::pair<int, bool>> returned;
    {
        std::lock_guard<std::mutex> lock(returnedMutex_);
        returned.swap(returned_);
    }
    for (auto [fd, keep] : returned) {
        auto found = connections_.find(fd);
        if (found == connections_.end()) continue;
        if (keep)
            Resume(*found->second);
        else
            Linger(*found->second);
    }
}

void ConnectionGate::Resume(Connection& connection) {
    connection.state = Connection::State::Reading;
    connection.framer.reset();
    connection.continueSent = false;
    connection.readyAt = Clock::now();
    Watch(connection.fd.Get());
    connection.watched = true;
    std::string pending = std::move(connection.carry);
    connection.carry.clear();
    Take(connection, pending);
}

void ConnectionGate::Sweep() {
    Clock::time_point now = Clock::now();
    lastSweep_ = now;
    if (acceptPausedUntil_ != Clock::time_point{} && now >= acceptPausedUntil_) {
        acceptPausedUntil_ = {};
        Watch(listener_.Get());
    }
    if (refusedPeers_ > 0 && now - lastRefusalLog_ >= std::chrono::seconds(10)) {
        log_("refused " + std::to_string(refusedPeers_) +
             " connections over the bound per address");
        refusedPeers_ = 0;
        lastRefusalLog_ = now;
    }
    std::vector<int> idle;
    std::vector<Connection*> late;
    for (auto& [fd, connection] : connections_) {
        if (connection->state == Connection::State::Lingering) {
            if (now >= connection->lingerUntil) idle.push_back(fd);
        } else if (connection->state == Connection::State::Reading) {
            if (!connection->framer) {
                if (now - connection->readyAt >= settings_.idleLimit) idle.push_back(fd);
            } else if (connection->framer->CurrentPhase() == RequestFramer::Phase::Head) {
                if (now - connection->headStart >= settings_.headDeadline)
                    late.push_back(&*connection);
            } else {
                auto allowed = settings_.bodyGrace +
                               std::chrono::milliseconds(connection->framer->BodyReceived() * 1000 /
                                                         settings_.bodyFloorBytesPerSecond);
                if (now - connection->bodyStart >= allowed) late.push_back(&*connection);
            }
        }
    }
    for (Connection* connection : late) Refuse(*connection, 408, "Error: request too slow");
    for (int fd : idle) Close(fd);
}

}  // namespace zem::service
