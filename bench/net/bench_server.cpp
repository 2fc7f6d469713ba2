// Serves /big, a body of the given size made from a fixed block of bytes, on 127.0.0.1. Prints
// its port, then serves until its standard input closes or the time limit passes.
// Usage: net_bench_server BYTES [SECONDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/serve_until_closed.h"
#include "tests/support/test_server.h"

namespace {

// Not a power of two, so pieces never line up with the block.
constexpr std::size_t kBlockBytes = (1 << 20) + 4093;

const std::string& Block() {
    static const std::string block = [] {
        std::string bytes(kBlockBytes, '\0');
        zem::test::PatternBytes(0, bytes.data(), bytes.size());
        return bytes;
    }();
    return block;
}

void FillFromBlock(std::uint64_t offset, char* out, std::size_t size) {
    const std::string& block = Block();
    while (size > 0) {
        std::size_t at = static_cast<std::size_t>(offset % kBlockBytes);
        std::size_t n = std::min(size, kBlockBytes - at);
        std::memcpy(out, block.data() + at, n);
        out += n;
        offset += n;
        size -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BYTES [SECONDS]\n", argv[0]);
        return 2;
    }
    std::uint64_t bytes = std::strtoull(argv[1], nullptr, 10);
    int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
    Block();
    zem::test::TestServer server;
    server.Route("/big", zem::test::Reply::Stream(bytes, FillFromBlock));
    zem::test::AnnouncePortAndServe(server, seconds);
    return 0;
}
