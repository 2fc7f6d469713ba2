// A proxy on 127.0.0.1 that only tunnels: it answers "CONNECT 127.0.0.1:<port>" with 200 and
// then relays the connection's bytes both ways, as a proxy in front of an https service does.
// Any other request, or a target off loopback, gets 405 and the connection ends.
//
// Threads: made and destroyed on the test's thread; tunnels run on threads of their own,
// stopped by the destructor. Tunnels may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_socket.h"

namespace zem::test {

class TunnelProxy {
  public:
    TunnelProxy();
    ~TunnelProxy();
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    std::string Address() const;  // "127.0.0.1:<port>", for a session's proxy
    // The targets of the tunnels opened so far ("127.0.0.1:<port>"), one per tunnel.
    std::vector<std::string> Tunnels() const;

  private:
    void AcceptLoop();
    void Serve(std::unique_ptr<LoopbackConnection> client);
    void Relay(LoopbackConnection& client, LoopbackConnection& target);

    LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> tunnels_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace zem::test
