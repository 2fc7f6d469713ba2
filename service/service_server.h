// The running service: loads the catalog, opens the account store, and serves HTTP on a
// thread pool until stopped. Construction and Serve on the main thread; Stop and
// ReloadCatalog from any thread (the signal thread).
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "service/service_context.h"

namespace zem::service {

// httplib's server with access to its listening socket.
class HttpServer : public httplib::Server {
  public:
    socket_t ListeningSocket() const { return svr_sock_; }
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

    std::unique_ptr<ServiceContext> context_;
    HttpServer server_;
    std::mutex reloadMutex_;
};

}  // namespace zem::service
