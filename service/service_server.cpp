#include "service/service_server.h"

#include <sys/socket.h>

#include <charconv>
#include <ctime>
#include <exception>

#include "service/routes.h"

namespace zem::service {

namespace {

void LogLoad(const CatalogLoad& load) {
    for (const std::string& warning : load.warnings) ServiceContext::Log("catalog: " + warning);
    if (load.catalog) {
        ServiceContext::Log(
            "catalog: " + std::to_string(load.catalog->files.size()) + " card files" +
            (load.catalog->client
                 ? ", client version " + std::to_string(load.catalog->client->version)
                 : ", no client") +
            (load.catalog->manual ? ", manual " + load.catalog->manual->name : ", no manual"));
    }
}

// Refuses bodies over their bound before they are read. Request bodies of GET requests are
// never used, so none is accepted there.
httplib::Server::HandlerResponse CheckBodyBound(const httplib::Request& request,
                                                httplib::Response& response) {
    bool upload = request.path == kLogUploadPath;
    std::size_t limit = upload ? kLogUploadBodyLimit : kFormBodyLimit;
    bool chunked = request.has_header("Transfer-Encoding");
    std::string length = request.get_header_value("Content-Length");
    std::uint64_t announced = 0;
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), announced);
    bool unreadable = error != std::errc() || end != length.data() + length.size();
    bool tooLarge = !length.empty() && (unreadable || announced > limit);
    if (tooLarge || (chunked && request.method != "POST")) {
        response.set_header("Connection", "close");
        ReplyText(response, tooLarge ? 413 : 400,
                  tooLarge ? "Error: request too large" : "Error: unexpected request body");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void LogRequest(const httplib::Request& request, const httplib::Response& response) {
    std::size_t bytes =
        response.content_provider_ ? response.content_length_ : response.body.size();
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    // The path only: query strings and bodies may carry passwords.
    ServiceContext::Log(std::string(stamp) + " " + request.remote_addr + " " + request.method +
                        " " + request.path + " " + std::to_string(response.status) + " " +
                        std::to_string(bytes));
}

}  // namespace

std::unique_ptr<ServiceServer> ServiceServer::Create(const ServiceOptions& options,
                                                     std::string& error) {
    CatalogLoad load = LoadCatalog(options.catalogDir, nullptr);
    LogLoad(load);
    if (!load.catalog) {
        error = load.error;
        return nullptr;
    }
    auto accounts = AccountStore::Open(options.dataDir, error);
    if (!accounts) return nullptr;
    auto context = std::make_unique<ServiceContext>(options, std::move(accounts), load.catalog);
    std::error_code ec;
    std::filesystem::create_directories(context->IncomingDir(), ec);
    if (ec) {
        error = "cannot create " + context->IncomingDir().string() + ": " + ec.message();
        return nullptr;
    }
    // Staging files of an upload cut off by an earlier stop.
    for (const auto& entry : std::filesystem::directory_iterator(context->IncomingDir(), ec)) {
        std::filesystem::remove(entry.path(), ec);
    }
    return std::unique_ptr<ServiceServer>(new ServiceServer(std::move(context)));
}

ServiceServer::ServiceServer(std::unique_ptr<ServiceContext> context)
    : context_(std::move(context)) {
    Configure();
}

ServiceServer::~ServiceServer() {
    Stop();
}

void ServiceServer::Configure() {
    std::size_t threads = std::max<std::size_t>(context_->Options().threads, 1);
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // A backstop above the handlers' own bounds, so that theirs answer first: a chunked upload
    // is bounded by its parts' contents, which the multipart reader counts.
    server_.set_payload_max_length(kLogUploadBodyLimit + kFormBodyLimit);
    server_.set_keep_alive_max_count(100);
    server_.set_keep_alive_timeout(5);
    // A reply goes out in more than one write; without this each small reply waits for the
    // client's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    server_.set_read_timeout(30);
    server_.set_write_timeout(30);
    server_.set_pre_routing_handler(CheckBodyBound);
    server_.set_logger(LogRequest);
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            ReplyText(response, 500, "Error: internal error");
        });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty() && !response.content_provider_) {
            ReplyText(response, response.status, "Error: " + std::to_string(response.status));
        }
    });
    AddLoginRoutes(server_, *context_);
    AddDownloadRoutes(server_, *context_);
    AddRegistrationRoutes(server_, *context_);
    AddLogUploadRoutes(server_, *context_);
    AddSiteRoutes(server_, *context_);
}

int ServiceServer::Bind() {
    const ServiceOptions& options = context_->Options();
    int port = options.listenPort;
    if (port == 0) {
        port = server_.bind_to_any_port(options.listenHost);
    } else if (!server_.bind_to_port(options.listenHost, port)) {
        port = -1;
    }
    if (port <= 0) return -1;
    // The library listens with a backlog of a handful; a burst of tools connecting at once
    // would see their connections dropped and retried for seconds. Linux takes a new backlog
    // for a socket that listens already.
    ::listen(server_.ListeningSocket(), SOMAXCONN);
    context_->SetBoundPort(port);
    return port;
}

bool ServiceServer::Serve() {
    return server_.listen_after_bind();
}

void ServiceServer::Stop() {
    server_.stop();
}

bool ServiceServer::ReloadCatalog() {
    std::lock_guard<std::mutex> lock(reloadMutex_);
    std::shared_ptr<const Catalog> current = context_->CurrentCatalog();
    CatalogLoad load = LoadCatalog(context_->Options().catalogDir, current.get());
    LogLoad(load);
    if (!load.catalog) {
        ServiceContext::Log("catalog: reload failed, keeping the previous one: " + load.error);
        return false;
    }
    context_->ReplaceCatalog(load.catalog);
    return true;
}

}  // namespace zem::service
