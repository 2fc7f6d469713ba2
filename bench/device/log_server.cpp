// Stands in for the service's log requests on 127.0.0.1: answers the folder announcement and
// the upload with an empty 200, and "/count" with "<uploads> <announcements>" received since
// the last count (an upload counts only with its two parts). Prints its port, then serves until
// its standard input closes or the time limit passes.
// Usage: device_log_server [SECONDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/serve_until_closed.h"
#include "tests/support/test_server.h"

namespace {

constexpr char kSetDirPath[] = "/script/logsetdir.php";
constexpr char kUploadPath[] = "/script/logupload.php";

zem::test::Reply Count(zem::test::TestServer& server) {
    std::size_t uploads = 0, announcements = 0;
    for (const auto& request : server.Requests()) {
        if (request.path == kUploadPath && request.parts.size() == 2) ++uploads;
        if (request.path == kSetDirPath && request.HasField("dir")) ++announcements;
    }
    server.ClearRequests();
    return {.body = std::to_string(uploads) + " " + std::to_string(announcements)};
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    zem::test::TestServer server;
    server.Route(kSetDirPath, zem::test::Reply{});
    server.Route(kUploadPath, zem::test::Reply{});
    server.Route("/count", [&server](const zem::test::ReceivedRequest&) { return Count(server); });
    zem::test::AnnouncePortAndServe(server, seconds);
    return 0;
}
