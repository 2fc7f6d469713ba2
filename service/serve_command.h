// Runs the service until SIGINT or SIGTERM; SIGHUP reads the catalog again. Main thread;
// returns the exit code.
#pragma once

#include "service/command_line.h"

namespace zem::service {

int RunServe(const ServeCommand& command);

}  // namespace zem::service
