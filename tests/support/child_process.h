// Runs a program to its end for a test, on every platform.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zem::test {

// Starts `program` (a path, never looked up on the search path) with `arguments` in the
// current working directory and waits for it; its exit code, or nothing when it could not be
// started or was still running after `timeout` (it is then killed).
std::optional<int> RunProgram(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace zem::test
