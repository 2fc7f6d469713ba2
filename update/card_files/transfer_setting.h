// How many card-file downloads run at once. Over HTTP/1.1 each holds a connection: the build's
// ZEM_PARALLEL_TRANSFERS (1 to kMaxConnections). Over HTTP/2 they are streams of the session's
// one connection: the build's ZEM_HTTP2_STREAMS (1 to kMaxTransfers). The environment's
// ZEM_TRANSFERS (for tests and benches) overrides both, within the same bounds. Any thread.
#pragma once

namespace zem::update {

// The most connections a run opens at once over HTTP/1.1.
inline constexpr unsigned kMaxConnections = 128;

unsigned ConnectionsInFlight();
unsigned StreamsInFlight();

}  // namespace zem::update
