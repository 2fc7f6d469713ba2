// Accepts connections and receives each request whole on one event thread, under deadlines,
// before a worker sees it: a connection holds a worker only while its request is handled,
// so clients that send slowly, or nothing, hold no worker. Refusals of a head or body are
// answered here and end the connection; nothing after them is parsed. Run on one thread;
// Stop from any.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/common/unique_fd.h"
#include "service/http/framed_stream.h"
#include "service/http/request_framing.h"
#include "service/http/worker_pool.h"

namespace zem::service {

struct GateSettings {
    FramingLimits limits;
    std::size_t workers = 32;
    std::chrono::milliseconds idleLimit{5000};      // no byte of a next request
    std::chrono::milliseconds headDeadline{10000};  // from a head's first byte to its end
    std::chrono::milliseconds bodyGrace{20000};     // a body's time before the floor rate counts
    std::uint64_t bodyFloorBytesPerSecond = 4096;
    std::size_t perPeerConnections = 1024;  // 0: no bound
    std::size_t memoryBodyBytes = 1 << 20;  // larger bodies go to a spool file
    std::filesystem::path spoolDir;
    std::chrono::milliseconds writeStall{15000};
    // What an answer leaves unsent is sent by the event loop, up to these bounds (per answer,
    // all answers at once); beyond them the worker waits for its client.
    std::size_t unsentPerAnswer = 2 << 20;
    std::size_t unsentTotal = 256 << 20;
    // Requests for these paths (the slow, CPU-bound ones) have workers of their own, so that
    // a burst of them does not queue the others behind it.
    std::vector<std::string> lanePaths;
    std::size_t laneWorkers = 1;
    // A lane request that waited longer than this for a worker is answered 503 instead.
    std::chrono::milliseconds laneWait{10000};
};

// One whole request on a worker; true keeps the connection for the next one.
using RequestHandler = std::function<bool(int socket, FramedRequest& request,
                                          const Endpoint& remote, const Endpoint& local)>;
using LogSink = std::function<void(std::string_view line)>;

class ConnectionGate {
  public:
    ConnectionGate(GateSettings settings, RequestHandler handler, LogSink log);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Serves on `listener` until Stop; false when it could not start.
    bool Run(UniqueFd listener);
    void Stop();

  private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void Accept();
    void OnReadable(Connection& connection);
    void AckPartRead(Connection& connection);
    void Take(Connection& connection, std::string_view data);
    bool StoreBody(Connection& connection, std::string_view body);
    void Dispatch(Connection& connection);
    bool AnswerBusy(int fd, Connection& connection, const std::string& path);
    void Refuse(Connection& connection, int status, const std::string& text);
    void Linger(Connection& connection);
    void Close(int fd);
    void TakeReturned();
    void Resume(Connection& connection);
    void StartWriting(Connection& connection, bool keep);
    void Flush(Connection& connection);
    void Sweep();
    void Watch(int fd);
    void WatchConnection(Connection& connection, std::uint32_t events);

    GateSettings settings_;
    RequestHandler handler_;
    LogSink log_;
    UniqueFd listener_;
    UniqueFd epoll_;
    UniqueFd wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> unsentBudget_{0};
    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<WorkerPool> laneWorkers_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::size_t> perPeer_;
    std::mutex returnedMutex_;
    std::vector<std::pair<int, bool>> returned_;  // fd, keep
    Clock::time_point acceptPausedUntil_{};
    Clock::time_point lastSweep_{};
    std::size_t refusedPeers_ = 0;
    Clock::time_point lastRefusalLog_{};
};

}  // namespace zem::service
