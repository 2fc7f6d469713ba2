// Child programs a caller starts, waits for and collects itself, on the build's OS: what the
// headless harness needs to really start the programs a test asks for. Any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zem::platform {

// Starts `path` (absolute, native) with `arguments` in the working directory; its process
// id, or 0 when it could not be started.
pid_t SpawnChild(const std::string& path, const std::vector<std::string>& arguments);

// The exit code of a child started above, waiting up to `timeout`; nothing while it runs.
std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds timeout);

// Collects a child that has ended without waiting for one that has not.
void ReapChild(pid_t pid);

// The program's path: a bare name or relative path is below the working directory.
std::string AbsoluteProgramPath(const std::string& program);

}  // namespace zem::platform
