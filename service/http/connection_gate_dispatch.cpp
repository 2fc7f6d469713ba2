// Handing a whole request to a worker, and taking the connection back when it is answered.
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "service/http/connection_gate.h"
#include "service/http/gate_connection.h"
#include "service/http/request_log.h"

namespace zem::service {

void ConnectionGate::Dispatch(Connection& connection) {
    connection.request.bytes = connection.framer->Head() + connection.body;
    connection.body.clear();
    connection.body.shrink_to_fit();
    connection.state = Connection::State::InWorker;
    int fd = connection.fd.Get();
    if (connection.watched) WatchConnection(connection, 0);
    connection.request.unsent.limit = settings_.unsentPerAnswer;
    connection.request.unsent.budget = &unsentBudget_;
    Connection* handed = &connection;
    const std::vector<std::string>& lane = settings_.lanePaths;
    bool inLane = std::find(lane.begin(), lane.end(), connection.framer->Path()) != lane.end();
    Clock::time_point queued = Clock::now();
    std::string path = connection.framer->Path();
    (inLane ? laneWorkers_ : workers_)->Enqueue([this, fd, handed, inLane, queued, path] {
        bool late = inLane && Clock::now() - queued > settings_.laneWait;
        bool keep = late ? AnswerBusy(fd, *handed, path)
                         : handler_(fd, handed->request, handed->remote, handed->local);
        handed->unsent = std::move(handed->request.unsent.bytes);
        handed->unsentAt = 0;
        handed->unsentFile = std::move(handed->request.unsent.file);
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
    return stream.write(answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) &&
           stream.Finish();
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
        if (!found->second->unsent.empty() || found->second->unsentFile.length > 0)
            StartWriting(*found->second, keep);
        else if (keep)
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
    WatchConnection(connection, EPOLLIN);
    std::string pending = std::move(connection.carry);
    connection.carry.clear();
    Take(connection, pending);
}

}  // namespace zem::service
