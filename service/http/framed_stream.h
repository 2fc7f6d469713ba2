// What a handler reads and writes for one request that was received whole: the request's
// bytes come from memory (and the spool file of a large body), the answer goes to the
// socket. What the socket does not take at once is kept for the event loop to send, within
// bounds; beyond them a write waits at most a stall limit for the client. Worker thread.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/common/unique_fd.h"

namespace zem::service {

struct Endpoint {
    std::string ip;
    int port = 0;
};

// The answer's bytes the socket did not take at once. The event loop sends them once the
// handler has returned, so that a client that reads slowly holds no worker. At most `limit`
// bytes per answer, and `budget` is what all answers together may still keep.
struct UnsentAnswer {
    std::string bytes;
    std::size_t limit = 0;
    std::atomic<std::size_t>* budget = nullptr;
};

// A request as received: the head and the start of the body in memory, the rest of a large
// body in an unnamed spool file.
struct FramedRequest {
    std::string bytes;
    UniqueFd spool;
    std::uint64_t spoolBytes = 0;
    UnsentAnswer unsent;
};

// Takes `bytes` from the budget when it has them.
bool ReserveUnsent(std::atomic<std::size_t>& budget, std::size_t bytes);

class FramedStream : public httplib::Stream {
  public:
    FramedStream(int socket, FramedRequest& request, Endpoint remote, Endpoint local,
                 std::chrono::milliseconds writeStall);

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

  private:
    bool Keep(std::string_view data);
    bool SendWaiting(std::string_view data);

    int socket_;
    FramedRequest& request_;
    std::size_t memoryAt_ = 0;
    std::uint64_t spoolAt_ = 0;
    Endpoint remote_;
    Endpoint local_;
    std::chrono::milliseconds writeStall_;
};

}  // namespace zem::service
