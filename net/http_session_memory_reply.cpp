// The part of a reply the session holds in memory: the whole reply, or the head of one that
// goes to a reply file.
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "net/http_session.h"

namespace zem::net {
namespace {

constexpr std::size_t kFirstReplyCapacity = 16 * 1024;
constexpr std::size_t kMaxMemoryReply = std::numeric_limits<std::int32_t>::max() - 1;

}  // namespace

bool HttpSession::TakeIntoMemory(const char* data, std::size_t size) {
    auto held = static_cast<std::size_t>(replyLength_);
    if (size > kMaxMemoryReply - held) return false;
    std::size_t needed = held + size + 1;
    if (needed > replyCapacity_) {
        // The announced length of a reply held whole (a long file list then takes its own
        // size once); otherwise doubling keeps a large reply at a handful of reallocations.
        curl_off_t announced = -1;
        if (replyCapacity_ == 0 && !replyFile_ &&
            curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
            announced = -1;
        std::size_t capacity = std::max({needed, 2 * replyCapacity_, kFirstReplyCapacity});
        if (announced >= 0 && static_cast<std::uint64_t>(announced) < kMaxMemoryReply)
            capacity = std::max(needed, static_cast<std::size_t>(announced) + 1);
        capacity = std::min(capacity, kMaxMemoryReply + 1);
        auto* grown = static_cast<char*>(std::realloc(replyData_, capacity));
        if (!grown) return false;
        replyData_ = grown;
        replyCapacity_ = capacity;
    }
    std::memcpy(replyData_ + held, data, size);
    replyLength_ = static_cast<std::int32_t>(held + size);
    replyData_[replyLength_] = '\0';
    return true;
}

}  // namespace zem::net
