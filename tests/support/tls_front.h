// An https front on 127.0.0.1 for a plain test server: it completes the TLS handshake with
// the certificate it is given and relays the bytes of each connection to the server behind
// it, so that every flow test can run over https unchanged. Nothing is relayed before the
// client has sent its first bytes over the finished handshake, so a client that refuses the
// certificate never gets a request through.
//
// Threads: made and destroyed on the test's thread; connections are served on threads of
// its own, stopped by the destructor.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_socket.h"
#include "tests/support/test_certificates.h"

namespace zem::test {

class TlsFront {
  public:
    TlsFront(int backendPort, const PemPair& served);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    std::string BaseUrl() const;  // "https://127.0.0.1:<port>"

  private:
    void AcceptLoop();
    void Serve(std::unique_ptr<LoopbackConnection> client);

    struct Context;
    std::unique_ptr<Context> context_;
    int backendPort_;
    LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace zem::test
