#include "net/transfer_pool.h"

#include <curl/curl.h>

#include "net/curl_result.h"
#include "net/http_session.h"

namespace zem::net {
namespace {

// Long enough not to spin, short enough that a request just finished is taken at once.
constexpr int kPollMilliseconds = 100;

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}

}  // namespace

TransferPool::TransferPool(HttpSession& session, unsigned siblings) : session_(session) {
    multi_ = curl_multi_init();
    if (!multi_) return;
    for (unsigned i = 0; i < siblings; ++i) {
        std::unique_ptr<HttpSession> sibling = session.MakeSibling();
        if (!sibling) break;
        slots_.push_back(Slot{std::move(sibling)});
    }
    // Every connection stays open for the next request of its transfer.
    curl_multi_setopt(Multi(multi_), CURLMOPT_MAXCONNECTS, static_cast<long>(siblings + 1));
    if (session.SpokeHttp2()) Multiplex(siblings + 1);
    session_.pool_ = this;
}

// One connection for all: a request waits for the session's HTTP/2 connection rather than
// opening one beside it, and up to `streams` go on it at once.
void TransferPool::Multiplex(unsigned streams) {
    multiplexed_ = true;
    curl_multi_setopt(Multi(multi_), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
    curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(streams));
    for (Slot& slot : slots_) curl_easy_setopt(slot.session->handle_, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(session_.handle_, CURLOPT_PIPEWAIT, 1L);
}

TransferPool::~TransferPool() {
    session_.pool_ = nullptr;
    for (unsigned i = 0; i < slots_.size(); ++i) Abandon(i);
    slots_.clear();  // the siblings' handles end before the multi handle
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

void TransferPool::Start(unsigned slot) {
    Slot& entry = slots_[slot];
    HttpSession& sibling = *entry.session;
    entry.result = sibling.BeginTransfer();
    if (entry.result == kTransferOk &&
        curl_multi_add_handle(Multi(multi_), sibling.handle_) != CURLM_OK) {
        entry.result = kTransferFailed;
    }
    if (entry.result != kTransferOk) {
        entry.result = sibling.EndTransfer(entry.result);
        return;
    }
    entry.inFlight = true;
}

TransferResult TransferPool::Wait(unsigned slot) {
    RunUntil([&] { return !slots_[slot].inFlight; });
    return slots_[slot].result;
}

void TransferPool::Abandon(unsigned slot) {
    Slot& entry = slots_[slot];
    if (!entry.inFlight) return;
    curl_multi_remove_handle(Multi(multi_), entry.session->handle_);
    entry.inFlight = false;
    entry.result = entry.session->EndTransfer(kTransferAborted);
}

TransferResult TransferPool::RunOwn(HttpSession& session) {
    if (curl_multi_add_handle(Multi(multi_), session.handle_) != CURLM_OK) return kTransferFailed;
    ownInFlight_ = true;
    RunUntil([&] { return !ownInFlight_; });
    return ownResult_;
}

void TransferPool::RunUntil(const std::function<bool()>& ended) {
    for (;;) {
        int running = 0;
        curl_multi_perform(Multi(multi_), &running);
        TakeFinished();
        // Back to the caller as soon as its request ended, not after the next wait.
        if (ended() || running == 0) return;
        curl_multi_poll(Multi(multi_), nullptr, 0, kPollMilliseconds, nullptr);
    }
}

void TransferPool::TakeFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    }
}

void TransferPool::Finish(void* handle, int curlCode) {
    curl_multi_remove_handle(Multi(multi_), handle);
    if (handle == session_.handle_) {
        ownInFlight_ = false;
        ownResult_ = ResultOfCurl(curlCode);
        return;
    }
    for (Slot& entry : slots_) {
        if (entry.inFlight && entry.session->handle_ == handle) {
            entry.inFlight = false;
            entry.result = entry.session->EndTransfer(ResultOfCurl(curlCode));
        }
    }
}

}  // namespace zem::net
