// Downloads one URL into a file through HttpSession, as the update engine fetches card files.
// Usage: net_download_bench URL FILE
#include <cstdio>
#include <limits>

#include "net/http_session.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s URL FILE\n", argv[0]);
        return 2;
    }
    zem::net::HttpSession session;
    session.SetReplyLimit(std::numeric_limits<std::int64_t>::max());
    session.SetNarrowUrl(argv[1]);
    session.SetReplyFile(argv[2]);
    int result = session.Perform();
    if (result != 0) {
        std::fprintf(stderr, "transfer failed: %s\n", zem::net::TransferErrorText(result).c_str());
        return 1;
    }
    std::printf("%lld bytes\n", static_cast<long long>(session.StreamedLength()));
    return 0;
}
