// What a handler reads and writes for one request that was received whole: the request's
// bytes come from memory (and the spool file of a large body), the answer goes to the
// socket. Small writes are gathered into one send; a part of a file goes from the file to the
// socket (sendfile), never through memory. What the socket does not take at once is kept for
// the event loop to send, within bounds; beyond them a write waits at most a stall limit for
// the client. Worker thread.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "service/common/unique_fd.h"

namespace zem::service {

struct Endpoint {
    std::string ip;
    int port = 0;
};

// A part of an open file, sent from the file itself.
struct FileRegion {
    std::shared_ptr<const UniqueFd> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The answer's bytes the socket did not take at once. The event loop sends them once the
// handler has returned, so that a client that reads slowly holds no worker. At most `limit`
// bytes per answer, and `budget` is what all answers together may still keep.
struct UnsentAnswer {
    std::string bytes;
    FileRegion file;  // after `bytes`; it costs a descriptor, no memory, so no bound holds it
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
    ~FramedStream() override;
    FramedStream(const FramedStream&) = delete;
    FramedStream& operator=(const FramedStream&) = delete;

    // The stream this thread is answering on, if any.
    static FramedStream* Current();

    // Sends `length` bytes of `file` from `offset` after what was written so far. The library
    // counts an answer's bytes through its own writes, so the next `length` bytes written are
    // taken as these and not sent. False when the socket failed or the file ended early.
    bool SendFile(const std::shared_ptr<const UniqueFd>& file, std::uint64_t offset,
                  std::uint64_t length);
    // Sends (or keeps) what small writes gathered; false when the answer could not be written.
    bool Finish();

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

  private:
    bool Put(std::string_view data, int flags);
    bool Keep(std::string_view data);
    bool SendKept();
    bool SendWaiting(std::string_view data);
    bool SendFileNow(FileRegion& region);
    bool SendFileWaiting(FileRegion& region);

    int socket_;
    FramedRequest& request_;
    std::size_t memoryAt_ = 0;
    std::uint64_t spoolAt_ = 0;
    Endpoint remote_;
    Endpoint local_;
    std::chrono::milliseconds writeStall_;
    std::string gathered_;
    std::uint64_t counted_ = 0;  // bytes still to be written that a file region already carries
    FramedStream* outer_;
};

}  // namespace zem::service
