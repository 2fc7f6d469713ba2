#include "service/service_server.h"

#include <exception>
#include <thread>

#include "service/http/listen_socket.h"
#include "service/http/request_log.h"
#include "service/routes/routes.h"
#include "service/store/postgres_store.h"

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

// What the last answer on this worker was, for the decision to keep the connection.
struct LastAnswer {
    int status = 0;
    bool close = false;
};
thread_local LastAnswer lastAnswer;

// A refused head or body ends the connection: whatever follows is not trusted to be a request.
bool EndsConnection(const LastAnswer& answer) {
    switch (answer.status) {
        case 400:
        case 408:
        case 411:
        case 413:
        case 414:
        case 417:
        case 431:
            return true;
        default:
            return answer.close;
    }
}

void LogRequest(const std::string& client, const httplib::Request& request,
                const httplib::Response& response) {
    std::size_t bytes =
        response.content_provider_ ? response.content_length_ : response.body.size();
    lastAnswer = {response.status, response.get_header_value("Connection") == "close"};
    // The path only: query strings and bodies may carry passwords.
    ServiceContext::Log(
        RequestLogLine(client, request.method, request.path, response.status, bytes));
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
    auto catalogs = std::make_shared<CatalogShelf>(load.catalog);
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<SessionStore> sessions;
    if (options.store.empty()) {
        accounts = AccountStore::Open(options.dataDir, error);
    } else {
        // One connection per worker, so that no request waits for another's.
        PostgresStores stores = OpenPostgresStores(
            options.store, catalogs, options.sessionIdleLimit, options.threads + 16, error);
        accounts = std::move(stores.accounts);
        sessions = std::move(stores.sessions);
    }
    if (!accounts) return nullptr;
    auto context = std::make_unique<ServiceContext>(options, std::move(accounts), catalogs,
                                                    std::move(sessions));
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
    const ServiceOptions& options = context_->Options();
    GateSettings gate;
    gate.workers = std::max<std::size_t>(options.threads, 1);
    gate.limits.formBody = kFormBodyLimit;
    gate.limits.uploadBody = kLogUploadBodyLimit;
    gate.limits.uploadPath = std::string(kLogUploadPath);
    gate.idleLimit = options.idleLimit;
    gate.headDeadline = options.requestLimit;
    gate.bodyGrace = options.requestLimit;
    gate.perPeerConnections = options.perPeerConnections;
    gate.unsentPerAnswer = options.answerBuffer;
    gate.spoolDir = context_->IncomingDir();
    // Logins spend most of their time in the password hash, one per core at most.
    gate.lanePaths = {"/script/update.php", "/script/manual.php"};
    gate.laneWorkers = std::max(1u, std::thread::hardware_concurrency());
    gate.laneWait = options.logins.hashWait;
    gate_ = std::make_unique<ConnectionGate>(
        gate,
        [this](int socket, FramedRequest& request, const Endpoint& remote, const Endpoint& local) {
            return HandleRequest(socket, request, remote, local);
        },
        [](std::string_view line) { ServiceContext::Log(line); });
    // A backstop above the handlers' own bounds, so that theirs answer first: a chunked upload
    // is bounded by its parts' contents, which the multipart reader counts.
    server_.set_payload_max_length(kLogUploadBodyLimit + kFormBodyLimit);
    // The gate ends idle connections and counts no requests; these only fill the Keep-Alive
    // header the answers carry.
    server_.set_keep_alive_max_count(1'000'000);
    server_.set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(options.idleLimit).count());
    server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        LogRequest(context_->ClientAddress(request), request, response);
    });
    // The client must not send another request on a connection that ends with this answer.
    server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        if (EndsConnection({response.status, false})) {
            response.headers.erase("Keep-Alive");
            response.headers.erase("Connection");
            response.set_header("Connection", "close");
        }
    });
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            ReplyText(response, 500, "Error: internal error");
        });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // A 416 says the total in its Content-Range and carries nothing else.
        if (response.body.empty() && !response.content_provider_ &&
            !response.has_header("Content-Range")) {
            ReplyText(response, response.status, "Error: " + std::to_string(response.status));
        }
    });
    AddLoginRoutes(server_, *context_);
    AddDownloadRoutes(server_, *context_);
    AddManifestRoutes(server_, *context_);
    AddBlockIndexRoutes(server_, *context_);
    AddRegistrationRoutes(server_, *context_);
    AddLogUploadRoutes(server_, *context_);
    AddSiteRoutes(server_, *context_);
}

bool ServiceServer::HandleRequest(int socket, FramedRequest& request, const Endpoint& remote,
                                  const Endpoint& local) {
    FramedStream stream(socket, request, remote, local, std::chrono::seconds(15));
    bool closed = false;
    lastAnswer = {};
    bool written = server_.Handle(stream, closed) && stream.Finish();
    return written && !closed && !EndsConnection(lastAnswer);
}

int ServiceServer::Bind() {
    const ServiceOptions& options = context_->Options();
    int port = -1;
    listener_ = OpenListenSocket(options.listenHost, options.listenPort, port);
    if (!listener_.Valid() || port <= 0) return -1;
    context_->SetBoundPort(port);
    return port;
}

bool ServiceServer::Serve() {
    server_.SetServing(listener_.Get());
    return gate_->Run(std::move(listener_));
}

void ServiceServer::Stop() {
    server_.SetServing(INVALID_SOCKET);
    gate_->Stop();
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
