// What a handler reads and writes for one request that was received whole: the request's
// bytes come from memory (and the spool file of a large body), the answer goes to the
// socket, each write waiting at most a stall limit for the client to take it. Worker thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "service/common/unique_fd.h"

namespace zem::service {

struct Endpoint {
    std::string ip;
    int port = 0;
};

// A request as received: the head and the start of the body in memory, the rest of a large
// body in an unnamed spool file.
struct FramedRequest {
    std::string bytes;
    UniqueFd spool;
    std::uint64_t spoolBytes = 0;
};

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
    int socket_;
    FramedRequest& request_;
    std::size_t memoryAt_ = 0;
    std::uint64_t spoolAt_ = 0;
    Endpoint remote_;
    Endpoint local_;
    std::chrono::milliseconds writeStall_;
};

}  // namespace zem::service
