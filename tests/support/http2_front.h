// An https front that speaks HTTP/2 on 127.0.0.1 for a plain test server: a real HTTP/2
// proxy (the host's nghttpx, a child process; under Wine started as a host program) that
// offers h2 by ALPN, or only http/1.1 when told, and
// hands each request on to the server behind it over HTTP/1.1. Its access log tells by which
// protocol, over which client connection (the client's port) and for which path each request
// came.
//
// Threads: made and destroyed on the test's thread; Log may be called from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_certificates.h"

namespace zem::test {

struct FrontRequest {
    std::string protocol;  // ALPN: "h2" or "http/1.1"
    int clientPort = 0;    // one per client connection
    std::string path;      // with the query
};

class Http2Front {
  public:
    // Throws when the front cannot be started (nghttpx missing: scripts/setup installs it).
    Http2Front(int backendPort, const PemPair& served, bool offerHttp2 = true);
    ~Http2Front();  // stops the front
    Http2Front(const Http2Front&) = delete;
    Http2Front& operator=(const Http2Front&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "https://127.0.0.1:<port>"
    // The requests answered so far.
    std::vector<FrontRequest> Log() const;

  private:
    // One file per platform: where the front's files lie, as this process and as the host
    // see them; starting and stopping the front.
    static std::filesystem::path MakeFolder(std::string& hostFolder);
    void Launch(std::vector<std::string> words);
    void Stop();

    std::filesystem::path folder_;
    std::string hostFolder_;
    int port_ = 0;
    long pid_ = 0;
};

}  // namespace zem::test
