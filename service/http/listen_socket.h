// The service's listening socket, non-blocking, with a full backlog. Main thread.
#pragma once

#include <string>

#include "service/common/unique_fd.h"

namespace zem::service {

// Binds host:port (0: a free port); invalid on failure. `boundPort` gets the port bound.
UniqueFd OpenListenSocket(const std::string& host, int port, int& boundPort);

}  // namespace zem::service
