#include "service/store/postgres_store.h"

#include <atomic>

#include "service/store/account_schema.h"
#include "service/store/pg_pool.h"

namespace zem::service {

namespace {

// Several instances may start at once: the advisory lock makes them create the tables one
// after the other.
std::string Schema() {
    return "SET client_min_messages = warning;\nSELECT pg_advisory_xact_lock(472019);" +
           AccountSchema(SqlDialect::Postgres) + R"sql(CREATE TABLE IF NOT EXISTS sessions (
    id TEXT PRIMARY KEY,
    serial TEXT NOT NULL,
    catalog_key TEXT NOT NULL,
    list_open BOOLEAN NOT NULL,
    log_dir TEXT,
    last_used TIMESTAMPTZ NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_use ON sessions(last_used);
)sql";
}

constexpr const char* kDuplicateKey = "23505";
constexpr const char* kMissingReference = "23503";

std::string DecodeBytea(const std::string& text) {
    std::size_t length = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.c_str()), &length);
    if (!bytes) return {};
    std::string decoded(reinterpret_cast<char*>(bytes), length);
    PQfreemem(bytes);
    return decoded;
}

// Rolls back unless committed.
class PgTransaction {
  public:
    explicit PgTransaction(PGconn* connection)
        : connection_(connection), begun_(PgExec(connection, "BEGIN").Ok()) {}
    ~PgTransaction() {
        if (begun_ && !done_) PgExec(connection_, "ROLLBACK");
    }
    bool Begun() const { return begun_; }
    bool Commit() {
        done_ = true;
        return PgExec(connection_, "COMMIT").Ok();
    }

  private:
    PGconn* connection_;
    bool begun_;
    bool done_ = false;
};

class PostgresAccountStore final : public AccountStore {
  public:
    explicit PostgresAccountStore(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}

    StoreResult Add(std::string_view serial, const PasswordHash& password,
                    AccountState state) override {
        auto db = pool_->Acquire();
        if (!db) return StoreResult::Failed;
        PgResult inserted = PgExec(
            db->Get(),
            "INSERT INTO accounts(serial, salt, hash, iterations, state, created) "
            "VALUES($1, $2, $3, $4, $5, $6)",
            {PgParam::Text(serial), PgParam::Bytes(password.salt), PgParam::Bytes(password.hash),
             PgParam::Text(std::to_string(password.iterations)),
             PgParam::Text(std::to_string(static_cast<int>(state))),
             PgParam::Text(UtcTimestamp())});
        if (inserted.Ok()) return StoreResult::Ok;
        return inserted.State() == kDuplicateKey ? StoreResult::Exists : StoreResult::Failed;
    }

    StoreResult Confirm(std::string_view serial) override {
        auto db = pool_->Acquire();
        if (!db) return StoreResult::Failed;
        PgTransaction transaction(db->Get());
        if (!transaction.Begun()) return StoreResult::Failed;
        PgResult found =
            PgExec(db->Get(), "SELECT state FROM accounts WHERE serial = $1 FOR UPDATE",
                   {PgParam::Text(serial)});
        if (!found.Ok()) return StoreResult::Failed;
        if (found.Rows() == 0) return StoreResult::NotFound;
        if (found.Int(0, 0) == static_cast<int>(AccountState::Unregistered)) {
            return StoreResult::NotRegistered;
        }
        PgResult updated = PgExec(db->Get(), "UPDATE accounts SET state = 2 WHERE serial = $1",
                                  {PgParam::Text(serial)});
        return updated.Ok() && transaction.Commit() ? StoreResult::Ok : StoreResult::Failed;
    }

    std::optional<std::vector<AccountSummary>> List() override {
        auto db = pool_->Acquire();
        if (!db) return std::nullopt;
        PgResult rows = PgExec(
            db->Get(),
            "SELECT a.serial, a.state, a.created, COUNT(r.id), COALESCE(MAX(r.received), '') "
            "FROM accounts a LEFT JOIN registrations r ON r.serial = a.serial "
            "GROUP BY a.serial ORDER BY a.serial COLLATE \"C\"");
        if (!rows.Ok()) return std::nullopt;
        std::vector<AccountSummary> accounts;
        for (int row = 0; row < rows.Rows(); ++row) {
            accounts.push_back({rows.Text(row, 0), static_cast<AccountState>(rows.Int(row, 1)),
                                rows.Text(row, 2), rows.Int(row, 3), rows.Text(row, 4)});
        }
        return accounts;
    }

    AccountLookup Find(std::string_view serial) override {
        AccountLookup lookup;
        auto db = pool_->Acquire();
        if (!db) return lookup;
        PgResult found = PgExec(
            db->Get(), "SELECT salt, hash, iterations, state FROM accounts WHERE serial = $1",
            {PgParam::Text(serial)});
        if (!found.Ok()) return lookup;
        if (found.Rows() == 0) {
            lookup.result = StoreResult::NotFound;
            return lookup;
        }
        long long iterations = found.Int(0, 2);
        long long state = found.Int(0, 3);
        if (state < 0 || state > 2 || iterations <= 0 || iterations > INT32_MAX) return lookup;
        lookup.password = {DecodeBytea(found.Text(0, 0)), DecodeBytea(found.Text(0, 1)),
                           static_cast<std::uint32_t>(iterations)};
        lookup.state = static_cast<AccountState>(state);
        lookup.result = StoreResult::Ok;
        return lookup;
    }

    StoreResult Register(std::string_view serial, const RegistrationForm& form,
                         std::string_view lang) override {
        auto db = pool_->Acquire();
        if (!db) return StoreResult::Failed;
        PgTransaction transaction(db->Get());
        if (!transaction.Begun()) return StoreResult::Failed;
        // The account row is locked first, so that a retry racing its original waits for it.
        PgResult locked = PgExec(db->Get(), "SELECT 1 FROM accounts WHERE serial = $1 FOR UPDATE",
                                 {PgParam::Text(serial)});
        if (!locked.Ok()) return StoreResult::Failed;
        if (locked.Rows() == 0) return StoreResult::NotFound;
        std::vector<PgParam> fields;
        for (const std::string* field :
             {&form.name, &form.company, &form.distributor, &form.zip, &form.address1,
              &form.address2, &form.phone, &form.fax, &form.email}) {
            fields.push_back(PgParam::Text(*field));
        }
        std::vector<PgParam> sameParams{PgParam::Text(serial), PgParam::Text(lang)};
        sameParams.insert(sameParams.end(), fields.begin(), fields.end());
        PgResult same =
            PgExec(db->Get(), SameRegistrationQuery(SqlDialect::Postgres).c_str(), sameParams);
        if (!same.Ok()) return StoreResult::Failed;
        if (same.Rows() > 0) return StoreResult::Ok;
        std::vector<PgParam> params{PgParam::Text(serial), PgParam::Text(UtcTimestamp()),
                                    PgParam::Text(lang)};
        params.insert(params.end(), fields.begin(), fields.end());
        PgResult inserted =
            PgExec(db->Get(),
                   "INSERT INTO registrations(serial, received, lang, name, "
                   "company, distributor, zip, address1, address2, phone, fax, "
                   "email) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                   params);
        if (!inserted.Ok()) {
            return inserted.State() == kMissingReference ? StoreResult::NotFound
                                                         : StoreResult::Failed;
        }
        PgResult updated = PgExec(db->Get(), "UPDATE accounts SET state = 1 WHERE serial = $1",
                                  {PgParam::Text(serial)});
        if (!updated.Ok()) return StoreResult::Failed;
        if (updated.Affected() != 1) return StoreResult::NotFound;
        return transaction.Commit() ? StoreResult::Ok : StoreResult::Failed;
    }

  private:
    std::shared_ptr<PgPool> pool_;
};

class PostgresSessionStore final : public SessionStore {
  public:
    PostgresSessionStore(std::shared_ptr<PgPool> pool, std::shared_ptr<CatalogShelf> catalogs,
                         std::chrono::seconds idleLimit)
        : pool_(std::move(pool)),
          catalogs_(std::move(catalogs)),
          idleLimit_(std::to_string(idleLimit.count()) + " seconds") {}

    std::string Create(std::string serial, std::shared_ptr<const Catalog> catalog) override {
        std::string id = NewSessionId();
        auto db = pool_->Acquire();
        if (id.empty() || !db || !catalog) return {};
        if (++created_ % 256 == 0) {
            PgExec(db->Get(), "DELETE FROM sessions WHERE last_used < now() - $1::interval",
                   {PgParam::Text(idleLimit_)});
        }
        PgResult inserted =
            PgExec(db->Get(),
                   "INSERT INTO sessions(id, serial, catalog_key, list_open, "
                   "log_dir, last_used) VALUES($1, $2, $3, true, '', now())",
                   {PgParam::Text(id), PgParam::Text(serial), PgParam::Text(catalog->key)});
        return inserted.Ok() ? id : std::string();
    }

    bool With(std::string_view id, const std::function<void(Session&)>& use) override {
        auto db = pool_->Acquire();
        if (!db || id.empty()) return false;
        PgTransaction transaction(db->Get());
        if (!transaction.Begun()) return false;
        PgResult found = PgExec(db->Get(),
                                "SELECT serial, catalog_key, list_open, log_dir FROM sessions "
                                "WHERE id = $1 AND last_used > now() - $2::interval FOR UPDATE",
                                {PgParam::Text(id), PgParam::Text(idleLimit_)});
        if (!found.Ok() || found.Rows() != 1) return false;
        Session session;
        session.serial = found.Text(0, 0);
        session.catalog = catalogs_->Find(found.Text(0, 1));
        // A list this instance never loaded cannot be served from here.
        if (!session.catalog) return false;
        session.listOpen = found.Text(0, 2) == "t";
        if (found.IsNull(0, 3))
            session.logDir.reset();
        else
            session.logDir = found.Text(0, 3);
        use(session);
        PgResult updated = PgExec(
            db->Get(),
            "UPDATE sessions SET list_open = $2, log_dir = $3, last_used = now() WHERE id = $1",
            {PgParam::Text(id), PgParam::Text(session.listOpen ? "true" : "false"),
             session.logDir ? PgParam::Text(*session.logDir) : PgParam::Null()});
        return updated.Ok() && transaction.Commit();
    }

  private:
    std::shared_ptr<PgPool> pool_;
    std::shared_ptr<CatalogShelf> catalogs_;
    std::string idleLimit_;
    std::atomic<unsigned> created_{0};
};

}  // namespace

PostgresStores OpenPostgresStores(const std::string& url, std::shared_ptr<CatalogShelf> catalogs,
                                  std::chrono::seconds sessionIdleLimit, std::size_t connections,
                                  std::string& error) {
    std::shared_ptr<PgPool> pool = PgPool::Open(url, Schema(), connections, error);
    PostgresStores stores;
    if (!pool) return stores;
    stores.accounts = std::make_unique<PostgresAccountStore>(pool);
    if (catalogs) {
        stores.sessions =
            std::make_unique<PostgresSessionStore>(pool, std::move(catalogs), sessionIdleLimit);
    }
    return stores;
}

}  // namespace zem::service
