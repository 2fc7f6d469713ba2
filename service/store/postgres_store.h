// Accounts, registrations and sessions in PostgreSQL, shared by every instance that names the
// same database: a login on one instance, its downloads on another. Any thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "service/catalog/catalog_shelf.h"
#include "service/store/account_store.h"
#include "service/store/session_table.h"

namespace zem::service {

struct PostgresStores {
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<SessionStore> sessions;  // null when only accounts were asked for
};

// Connects to `url` and creates the tables when missing. Sessions are served from the loads
// on `catalogs` (null: accounts only, for the admin commands). Null stores with `error` set
// when the database cannot be used.
PostgresStores OpenPostgresStores(const std::string& url, std::shared_ptr<CatalogShelf> catalogs,
                                  std::chrono::seconds sessionIdleLimit, std::size_t connections,
                                  std::string& error);

}  // namespace zem::service
