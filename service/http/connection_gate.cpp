#include "service/http/connection_gate.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "service/http/gate_connection.h"
#include "service/http/gate_io.h"

namespace zem::service {

namespace {

constexpr auto kSweepInterval = std::chrono::milliseconds(100);

}  // namespace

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

// A connection stays in the set from its accept to its close; only what it waits for changes
// (nothing while a worker has it), which costs less than leaving the set and joining again.
void ConnectionGate::WatchConnection(Connection& connection, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.fd.Get();
    ::epoll_ctl(epoll_.Get(), connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD,
                connection.fd.Get(), &event);
    connection.watched = true;
}

bool ConnectionGate::Run(UniqueFd listener) {
    listener_ = std::move(listener);
    if (!listener_.Valid() || !epoll_.Valid() || !wake_.Valid()) return false;
    unsentBudget_ = settings_.unsentTotal;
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
                if (found->second->state == Connection::State::InWorker) {
                    // A hang-up or an error, reported whatever the events: the worker sees it.
                    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
                    found->second->watched = false;
                } else if (found->second->state == Connection::State::Writing) {
                    Flush(*found->second);
                } else {
                    OnReadable(*found->second);
                }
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
        WatchConnection(*connection, EPOLLIN);
        connections_.emplace(fd, std::move(connection));
    }
}

void ConnectionGate::Close(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    const Connection& connection = *found->second;
    unsentBudget_ += connection.unsent.size() - connection.unsentAt;
    auto peer = perPeer_.find(connection.remote.ip);
    if (peer != perPeer_.end() && --peer->second == 0) perPeer_.erase(peer);
    connections_.erase(found);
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
        } else if (connection->state == Connection::State::Writing) {
            if (now - connection->lastWrite >= settings_.writeStall) idle.push_back(fd);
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
