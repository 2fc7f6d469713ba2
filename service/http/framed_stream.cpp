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

bool ReserveUnsent(std::atomic<std::size_t>& budget, std::size_t bytes) {
    std::size_t left = budget.load();
    while (left >= bytes) {
        if (budget.compare_exchange_weak(left, left - bytes)) return true;
    }
    return false;
}

ssize_t FramedStream::write(const char* ptr, size_t size) {
    std::string_view data(ptr, size);
    UnsentAnswer& unsent = request_.unsent;
    // Nothing waits before these bytes: the socket takes what it can now.
    while (unsent.bytes.empty() && !data.empty()) {
        ssize_t n = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return -1;
        }
    }
    if (data.empty() || Keep(data)) return static_cast<ssize_t>(size);
    // Over the bounds: this worker waits for the client, first for what was kept.
    bool sent = SendWaiting(unsent.bytes);
    if (unsent.budget) *unsent.budget += unsent.bytes.size();
    unsent.bytes.clear();
    return sent && SendWaiting(data) ? static_cast<ssize_t>(size) : -1;
}

bool FramedStream::Keep(std::string_view data) {
    UnsentAnswer& unsent = request_.unsent;
    if (!unsent.budget || unsent.bytes.size() + data.size() > unsent.limit) return false;
    if (!ReserveUnsent(*unsent.budget, data.size())) return false;
    unsent.bytes.append(data);
    return true;
}

bool FramedStream::SendWaiting(std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd waiting{socket_, POLLOUT, 0};
        if (::poll(&waiting, 1, static_cast<int>(writeStall_.count())) <= 0) return false;
    }
    return true;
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
