#include "service/http/framed_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zem::service {

FramedStream::FramedStream(int socket, FramedRequest& request, Endpoint remote, Endpoint local,
                           std::chrono::milliseconds writeStall)
    : socket_(socket),
      request_(request),
      remote_(std::move(remote)),
      local_(std::move(local)),
      writeStall_(writeStall) {}

bool FramedStream::is_readable() const {
    return memoryAt_ < request_.bytes.size() || spoolAt_ < request_.spoolBytes;
}

ssize_t FramedStream::read(char* ptr, size_t size) {
    if (memoryAt_ < request_.bytes.size()) {
        std::size_t take = std::min(size, request_.bytes.size() - memoryAt_);
        std::memcpy(ptr, request_.bytes.data() + memoryAt_, take);
        memoryAt_ += take;
        return static_cast<ssize_t>(take);
    }
    if (spoolAt_ >= request_.spoolBytes) return 0;
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, request_.spoolBytes - spoolAt_));
    ssize_t got = ::pread(request_.spool.Get(), ptr, want, static_cast<off_t>(spoolAt_));
    if (got > 0) spoolAt_ += static_cast<std::uint64_t>(got);
    return got;
}

ssize_t FramedStream::write(const char* ptr, size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(socket_, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd waiting{socket_, POLLOUT, 0};
        if (::poll(&waiting, 1, static_cast<int>(writeStall_.count())) <= 0) return -1;
    }
    return static_cast<ssize_t>(size);
}

void FramedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = remote_.ip;
    port = remote_.port;
}

void FramedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = local_.ip;
    port = local_.port;
}

}  // namespace zem::service
