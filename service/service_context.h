// What every request handler shares: the options, the account store, the sessions, the
// current catalog load and the request log. Any thread (a server worker).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "service/catalog/catalog.h"
#include "service/catalog/catalog_shelf.h"
#include "service/http/request_body.h"
#include "service/http/text_reply.h"
#include "service/routes/login_guard.h"
#include "service/store/account_store.h"
#include "service/store/session_table.h"

namespace zem::service {

inline constexpr std::string_view kLogUploadPath = "/script/logupload.php";

struct ServiceOptions {
    std::filesystem::path catalogDir;
    std::filesystem::path dataDir;
    std::string listenHost = "127.0.0.1";
    int listenPort = 0;
    std::string siteUrl;  // public base URL for the URLs in answers; empty: the request's Host
    std::size_t threads = 32;
    // A newer client is offered to each serial once only: for a demo whose new client is the
    // same build and so still reports the old version.
    bool clientOnce = false;
    std::chrono::seconds sessionIdleLimit{2 * 3600};
    std::size_t sessionCapacity = 100'000;
    // Accounts, registrations and sessions: empty for SQLite in the data folder, or a
    // "postgresql://" URL shared by several instances.
    std::string store;
    // An idle connection (no byte of a next request) ends after this.
    std::chrono::milliseconds idleLimit{5000};
    // A request's head must arrive within this, and its body within this plus its length at
    // the floor rate.
    std::chrono::milliseconds requestLimit{10000};
    // Connections open at once from one address; 0: no bound (behind a proxy).
    std::size_t perPeerConnections = 1024;
    // What the event thread holds of one answer that its client reads slowly, so that the
    // worker goes on; beyond it (or beyond 256 MiB for all answers) the worker waits.
    std::size_t answerBuffer = 2 << 20;
    LoginLimits logins;
    // A proxy in front at this address names the client's address in X-Real-IP.
    std::string trustedProxy;
    // Behind nginx: file bodies are named by X-Accel-Redirect below this internal location
    // ("/zem-files/": card/, client/, manual/) for nginx to send; empty: sent by the service.
    std::string accelPrefix;
};

class ServiceContext {
  public:
    // Without `sessions` they are kept in memory.
    ServiceContext(ServiceOptions options, std::unique_ptr<AccountStore> accounts,
                   std::shared_ptr<CatalogShelf> catalogs,
                   std::unique_ptr<SessionStore> sessions = nullptr);

    const ServiceOptions& Options() const { return options_; }
    AccountStore& Accounts() { return *accounts_; }
    SessionStore& Sessions() { return *sessions_; }
    LoginGuard& Logins() { return logins_; }
    std::filesystem::path LogsDir() const { return options_.dataDir / "logs"; }
    // Where uploads are received before they are moved into place (same file system).
    // With a shared store several instances may share the data folder: each has its own.
    std::filesystem::path IncomingDir() const {
        std::filesystem::path dir = LogsDir() / ".incoming";
        return options_.store.empty() ? dir : dir / std::to_string(options_.listenPort);
    }

    std::shared_ptr<const Catalog> CurrentCatalog();
    void ReplaceCatalog(std::shared_ptr<const Catalog> catalog);
    void SetBoundPort(int port) { boundPort_ = port; }

    // Whether a newer client may be offered to `serial` now; with clientOnce the first call
    // for a serial says yes and every later one no.
    bool TakeClientOffer(const std::string& serial);

    // "http://host[:port]" for URLs in answers: --site-url, else the request's Host when it is
    // a plain host name, else the listening address.
    std::string BaseUrl(const httplib::Request& request) const;
    // The client's address: the peer's, or what the trusted proxy says it is.
    std::string ClientAddress(const httplib::Request& request) const;
    // The session id the request's cookie carries, or empty.
    static std::string SessionIdOf(const httplib::Request& request);

    // One line on standard error.
    static void Log(std::string_view line);

  private:
    ServiceOptions options_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<SessionStore> sessions_;
    LoginGuard logins_;
    std::shared_ptr<CatalogShelf> catalogs_;
    int boundPort_ = 0;
    std::mutex offersMutex_;
    std::unordered_set<std::string> clientOffered_;
};

}  // namespace zem::service
