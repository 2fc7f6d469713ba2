// How many card-file downloads run at once. Over HTTP/1.1 each holds a connection: the build's
// ZEM_PARALLEL_TRANSFERS (1 to kMaxConnections). Over HTTP/2 they are streams of the session's
// one connection: the build's ZEM_HTTP2_STREAMS (1 to kMaxTransfers). The environment's
// ZEM_TRANSFERS (for tests and benches) overrides both, within the same bounds; the
// composition reads both into the run's settings. Any thread.
#pragma once

#include <string_view>

namespace zem::update {

// The most connections a run opens at once over HTTP/1.1.
inline constexpr unsigned kMaxConnections = 128;

// `chosen` when it is a plain count from 1 to `most`, otherwise `built` within `most`.
unsigned ChooseTransfers(std::string_view chosen, unsigned built, unsigned most);

}  // namespace zem::update
