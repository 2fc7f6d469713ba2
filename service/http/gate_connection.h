// One connection as the gate keeps it between its reads, its request's time on a worker,
// the rest of its answer and its lingering close. Shared by the gate's own files only.
#pragma once

#include <optional>
#include <string>

#include "service/http/connection_gate.h"

namespace zem::service {

struct ConnectionGate::Connection {
    enum class State { Reading, InWorker, Writing, Lingering };
    UniqueFd fd;
    Endpoint remote;
    Endpoint local;
    State state = State::Reading;
    bool watched = false;
    std::optional<RequestFramer> framer;
    std::string body;
    FramedRequest request;
    std::string carry;  // bytes after the request, for the next one
    bool continueSent = false;
    std::size_t lingered = 0;
    std::string unsent;  // the answer's rest, sent from here as the client takes it
    std::size_t unsentAt = 0;
    FileRegion unsentFile;  // after `unsent`
    bool keepAfterWriting = false;
    Clock::time_point readyAt, headStart, bodyStart, lingerUntil, lastWrite;
};

}  // namespace zem::service
