// Several requests of one session in flight at once: the session's own and those of its
// siblings (HttpSession::MakeSibling), run side by side on libcurl's multi interface. They
// draw on one pool of connections, so the session's idle one carries a sibling's request.
// When the session's last answer came over HTTP/2, every request goes as a stream of that one
// connection (those over the service's stream bound wait for a free stream); otherwise each
// request in flight holds a connection of its own. A
// sibling's request starts with Start and runs whenever the session's Perform or Wait runs, so
// nothing moves between those calls.
//
// Threads: the thread of the session; every call, and every callback of the requests.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "net/transfer_result.h"

namespace zem::net {

class HttpSession;

class TransferPool {
  public:
    // Makes up to `siblings` siblings of `session` (fewer when libcurl cannot make more); the
    // session's Perform runs through the pool until the pool ends.
    TransferPool(HttpSession& session, unsigned siblings);
    // Abandons the requests still in flight.
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    unsigned Siblings() const { return static_cast<unsigned>(slots_.size()); }
    // Whether the requests share the session's HTTP/2 connection.
    bool Multiplexed() const { return multiplexed_; }
    // The sibling to prepare a request on (URL, parameters, reply file) before Start.
    HttpSession& Sibling(unsigned slot) { return *slots_[slot].session; }

    // Starts the sibling's prepared request; one that cannot start has ended at once.
    void Start(unsigned slot);
    bool InFlight(unsigned slot) const { return slots_[slot].inFlight; }
    // Runs every request in flight until the sibling's has ended, and gives its result as
    // Perform would; the sibling's reply then holds what it received.
    TransferResult Wait(unsigned slot);
    // Ends the sibling's request unanswered (kTransferAborted); its reply file is closed.
    void Abandon(unsigned slot);

  private:
    friend class HttpSession;

    struct Slot {
        std::unique_ptr<HttpSession> session;
        bool inFlight = false;
        TransferResult result = kTransferOk;
    };

    // The session's own request, run beside the siblings' until it ends.
    TransferResult RunOwn(HttpSession& session);
    // Moves every request on until `ended` holds or nothing is in flight, waiting for the
    // sockets in between.
    void RunUntil(const std::function<bool()>& ended);
    void TakeFinished();
    void Finish(void* handle, int curlCode);
    void Multiplex(unsigned streams);

    HttpSession& session_;
    void* multi_ = nullptr;  // the libcurl multi handle
    std::vector<Slot> slots_;
    bool multiplexed_ = false;
    bool ownInFlight_ = false;
    TransferResult ownResult_ = kTransferOk;
};

}  // namespace zem::net
