// A relay on loopback between the program and zem-service that can change any answer on its
// way back, as whoever sits on the path could: every request goes on to the service as it
// came (its cookie included), and the answer comes back as the service gave it (its cookie
// included) unless a tamper of its path changes the body. Test thread sets it up; the
// server's threads relay.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/test_server.h"

namespace zem::test {

class TamperingRelay {
  public:
    // Changes an answer: the request it answers, and the status and body to give back.
    using Tamper =
        std::function<void(const ReceivedRequest& request, int& status, std::string& body)>;

    explicit TamperingRelay(std::string upstreamBaseUrl);

    std::string BaseUrl() const { return server_.BaseUrl(); }
    void TamperWith(const std::string& path, Tamper tamper);
    void StopTampering();
    // The requests relayed so far, in order.
    std::vector<ReceivedRequest> Requests() const { return server_.Requests(); }
    void ClearRequests() { server_.ClearRequests(); }

  private:
    Reply Relay(const ReceivedRequest& request);

    std::string upstream_;
    std::mutex mutex_;
    std::map<std::string, Tamper> tampers_;
    TestServer server_;
};

}  // namespace zem::test
