// For bench servers run as a child process: prints the bound port as the first line, then
// serves until the parent closes our standard input or `seconds` pass.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/support/test_server.h"

namespace zem::test {

inline void AnnouncePortAndServe(const TestServer& server, int seconds) {
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        char c;
        if (::poll(&input, 1, 200) > 0 && ::read(STDIN_FILENO, &c, 1) <= 0) return;
    }
}

}  // namespace zem::test
