#include "service/http/framed_stream.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zem::service {

namespace {

// Writes below this are gathered, so that a head and a short body leave in one send.
constexpr std::size_t kGatherBytes = 16u << 10;
// One sendfile call at most; the event loop goes on to other connections between them.
constexpr std::uint64_t kFileChunk = 8u << 20;

thread_local FramedStream* current = nullptr;

}  // namespace

FramedStream::FramedStream(int socket, FramedRequest& request, Endpoint remote, Endpoint local,
                           std::chrono::milliseconds writeStall)
    : socket_(socket),
      request_(request),
      remote_(std::move(remote)),
      local_(std::move(local)),
      writeStall_(writeStall),
      outer_(current) {
    current = this;
}

FramedStream::~FramedStream() {
    Finish();
    current = outer_;
}

FramedStream* FramedStream::Current() {
    return current;
}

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
    if (counted_ >= size) {
        counted_ -= size;
        return static_cast<ssize_t>(size);
    }
    std::string_view data(ptr, size);
    if (gathered_.size() + size < kGatherBytes) {
        gathered_.append(data);
        return static_cast<ssize_t>(size);
    }
    if (!gathered_.empty()) {
        if (!Put(gathered_, MSG_MORE)) return -1;
        gathered_.clear();
    }
    return Put(data, 0) ? static_cast<ssize_t>(size) : -1;
}

bool FramedStream::Finish() {
    if (gathered_.empty()) return true;
    bool sent = Put(gathered_, 0);
    gathered_.clear();
    return sent;
}

bool FramedStream::Put(std::string_view data, int flags) {
    UnsentAnswer& unsent = request_.unsent;
    if (unsent.file.length > 0 && !SendKept()) return false;
    // Nothing waits before these bytes: the socket takes what it can now.
    while (unsent.bytes.empty() && !data.empty()) {
        ssize_t n = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT | flags);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return false;
        }
    }
    if (data.empty() || Keep(data)) return true;
    // Over the bounds: this worker waits for the client, first for what was kept.
    return SendKept() && SendWaiting(data);
}

bool FramedStream::SendKept() {
    UnsentAnswer& unsent = request_.unsent;
    bool sent = SendWaiting(unsent.bytes);
    if (unsent.budget) *unsent.budget += unsent.bytes.size();
    unsent.bytes.clear();
    sent = sent && SendFileWaiting(unsent.file);
    unsent.file = FileRegion();
    return sent;
}

bool FramedStream::SendFile(const std::shared_ptr<const UniqueFd>& file, std::uint64_t offset,
                            std::uint64_t length) {
    counted_ += length;
    FileRegion& kept = request_.unsent.file;
    if (kept.length > 0 && kept.file == file && kept.offset + kept.length == offset) {
        kept.length += length;
        return true;
    }
    if (kept.length > 0 && !SendKept()) return false;
    // What was gathered goes with the file's first bytes.
    if (!gathered_.empty()) {
        if (!Put(gathered_, MSG_MORE)) return false;
        gathered_.clear();
    }
    FileRegion region{file, offset, length};
    if (request_.unsent.bytes.empty() && !SendFileNow(region)) return false;
    if (region.length > 0) kept = std::move(region);
    return true;
}

// What the socket takes now; false when it failed or the file ended before the region.
bool FramedStream::SendFileNow(FileRegion& region) {
    while (region.length > 0) {
        off_t at = static_cast<off_t>(region.offset);
        ssize_t n = ::sendfile(socket_, region.file->Get(), &at,
                               static_cast<std::size_t>(std::min(region.length, kFileChunk)));
        if (n > 0) {
            region.offset += static_cast<std::uint64_t>(n);
            region.length -= static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

bool FramedStream::SendFileWaiting(FileRegion& region) {
    while (region.length > 0) {
        if (!SendFileNow(region)) return false;
        if (region.length == 0) break;
        pollfd waiting{socket_, POLLOUT, 0};
        if (::poll(&waiting, 1, static_cast<int>(writeStall_.count())) <= 0) return false;
    }
    return true;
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
