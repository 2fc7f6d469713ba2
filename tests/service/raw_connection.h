// A plain TCP connection to the service for the tests that need bytes exactly as sent: from
// a chosen loopback address, with reads bounded in time. Test thread only.
#pragma once

#include <chrono>
#include <string>

namespace zem::test {

class RawConnection {
  public:
    // Connects to 127.0.0.1:port from `source` (a loopback address); Connected() tells.
    // `receiveBuffer` (bytes, 0: the system's) keeps what the kernel takes in for a client
    // that reads slowly small.
    RawConnection(int port, const std::string& source = "127.0.0.1", int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // False when the bytes could not all be sent.
    bool Send(const std::string& bytes);
    // Everything received until the service closes the connection or `limit` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds limit);
    // Whether the service closed the connection (or reset it) within `limit`.
    bool ClosedWithin(std::chrono::milliseconds limit);
    // Reads one whole answer with a Content-Length body; empty when none came in `limit`.
    std::string ReadAnswer(std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
    std::string pending_;
};

// "POST path" with a form body and a Content-Length.
std::string FormRequest(const std::string& path, const std::string& body);

}  // namespace zem::test
