// The running service: loads the catalog, opens the account store, and serves HTTP on a
// worker pool behind the connection gate until stopped. Construction and Serve on the main thread;
// Stop and ReloadCatalog from any thread (the signal thread).
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "service/common/unique_fd.h"
#include "service/http/connection_gate.h"
#include "service/service_context.h"

namespace zem::service {

// httplib's routing and answers for one request that the gate received whole.
class HttpServer : public httplib::Server {
  public:
    // False when the answer could not be written; `closed` when the request asked to end.
    bool Handle(httplib::Stream& stream, bool& closed) {
        return process_request(stream, false, closed, nullptr);
    }
    // The library streams file answers only while it believes it has a listening socket.
    void SetServing(socket_t listener) { svr_sock_ = listener; }
};

class ServiceServer {
  public:
    // nullptr with `error` set when the catalog or the data folder cannot be used.
    static std::unique_ptr<ServiceServer> Create(const ServiceOptions& options, std::string& error);
    ~ServiceServer();

    // Binds the listening socket; the bound port (the chosen one when asked for 0), or -1.
    int Bind();
    // Serves until Stop; false when serving could not start.
    bool Serve();
    void Stop();
    // Reads the catalog again; the old load stays in use when the new one fails.
    bool ReloadCatalog();

    ServiceContext& Context() { return *context_; }

  private:
    explicit ServiceServer(std::unique_ptr<ServiceContext> context);
    void Configure();
    bool HandleRequest(int socket, FramedRequest& request, const Endpoint& remote,
                       const Endpoint& local);

    std::unique_ptr<ServiceContext> context_;
    HttpServer server_;
    std::unique_ptr<ConnectionGate> gate_;
    UniqueFd listener_;
    std::mutex reloadMutex_;
};

}  // namespace zem::service
