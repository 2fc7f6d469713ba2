// A plain TCP listener on 127.0.0.1 for servers that must say what an HTTP library never
// would (close before a status line, half a header...). One file per platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zem::test {

enum class Receipt { Data, Quiet, Ended };

class LoopbackConnection {
  public:
    virtual ~LoopbackConnection() = default;  // closes
    // Up to `size` bytes appended to `into`; false at the end, on error or after `timeout`.
    bool Receive(std::string& into, std::size_t size, std::chrono::milliseconds timeout) {
        return ReceiveSome(into, size, timeout) == Receipt::Data;
    }
    // The same, telling a quiet peer (nothing within `timeout`) from one that has ended.
    virtual Receipt ReceiveSome(std::string& into, std::size_t size,
                                std::chrono::milliseconds timeout) = 0;
    virtual bool Send(const std::string& bytes) = 0;
};

// A connection to 127.0.0.1:`port`, or null when none could be made.
std::unique_ptr<LoopbackConnection> ConnectLoopback(int port);

class LoopbackListener {
  public:
    LoopbackListener();  // bound to a free port
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    // The next connection, or null when none came within `timeout`.
    std::unique_ptr<LoopbackConnection> Accept(std::chrono::milliseconds timeout);

  private:
    std::intptr_t socket_ = -1;
    int port_ = 0;
};

// Reads a request head (up to the blank line), giving up after `timeout` without data.
std::string ReadRequestHead(LoopbackConnection& connection, std::chrono::milliseconds timeout);

}  // namespace zem::test
