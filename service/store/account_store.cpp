#include "service/store/account_store.h"

#include <ctime>

#include "service/store/account_schema.h"
#include "service/store/sqlite_pool.h"

namespace zem::service {

namespace {

bool IsSerialCharacter(char c, bool first) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    return alnum || (!first && (c == '.' || c == '_' || c == '-'));
}

class SqliteAccountStore final : public AccountStore {
  public:
    explicit SqliteAccountStore(std::unique_ptr<SqlitePool> pool) : pool_(std::move(pool)) {}
    StoreResult Add(std::string_view serial, const PasswordHash& password,
                    AccountState state) override;
    StoreResult Confirm(std::string_view serial) override;
    std::optional<std::vector<AccountSummary>> List() override;
    AccountLookup Find(std::string_view serial) override;
    StoreResult Register(std::string_view serial, const RegistrationForm& form,
                         std::string_view lang) override;

  private:
    std::unique_ptr<SqlitePool> pool_;
};

}  // namespace

bool IsPostgresUrl(std::string_view store) {
    return store.rfind("postgresql://", 0) == 0 || store.rfind("postgres://", 0) == 0;
}

const char* AccountStateName(AccountState state) {
    switch (state) {
        case AccountState::Unregistered:
            return "unregistered";
        case AccountState::AwaitingConfirmation:
            return "awaiting-confirmation";
        case AccountState::Confirmed:
            return "confirmed";
    }
    return "unknown";
}

bool IsValidSerial(std::string_view serial) {
    if (serial.empty() || serial.size() > 64) return false;
    for (std::size_t i = 0; i < serial.size(); ++i) {
        if (!IsSerialCharacter(serial[i], i == 0)) return false;
    }
    return true;
}

std::string UtcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::unique_ptr<AccountStore> AccountStore::Open(const std::filesystem::path& dataDir,
                                                 std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        error = "cannot create " + dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    auto pool =
        SqlitePool::Open(dataDir / "accounts.sqlite", AccountSchema(SqlDialect::Sqlite), error);
    if (!pool) return nullptr;
    return std::make_unique<SqliteAccountStore>(std::move(pool));
}

StoreResult SqliteAccountStore::Add(std::string_view serial, const PasswordHash& password,
                                    AccountState state) {
    auto db = pool_->Acquire();
    if (!db) return StoreResult::Failed;
    Statement insert(db->Get(),
                     "INSERT INTO accounts(serial, salt, hash, iterations, state, created) "
                     "VALUES(?, ?, ?, ?, ?, ?)");
    insert.Bind(1, serial)
        .BindBlob(2, password.salt)
        .BindBlob(3, password.hash)
        .Bind(4, static_cast<std::int64_t>(password.iterations))
        .Bind(5, static_cast<std::int64_t>(state))
        .Bind(6, UtcTimestamp());
    int rc = insert.Step();
    if (rc == SQLITE_DONE) return StoreResult::Ok;
    if (rc == SQLITE_CONSTRAINT) return StoreResult::Exists;
    return StoreResult::Failed;
}

StoreResult SqliteAccountStore::Confirm(std::string_view serial) {
    auto db = pool_->Acquire();
    if (!db) return StoreResult::Failed;
    Transaction transaction(db->Get());
    if (!transaction.Begun()) return StoreResult::Failed;
    Statement select(db->Get(), "SELECT state FROM accounts WHERE serial = ?");
    select.Bind(1, serial);
    int rc = select.Step();
    if (rc == SQLITE_DONE) return StoreResult::NotFound;
    if (rc != SQLITE_ROW) return StoreResult::Failed;
    if (select.Int(0) == static_cast<int>(AccountState::Unregistered)) {
        return StoreResult::NotRegistered;
    }
    Statement update(db->Get(), "UPDATE accounts SET state = ? WHERE serial = ?");
    update.Bind(1, static_cast<std::int64_t>(AccountState::Confirmed)).Bind(2, serial);
    if (!update.Run() || !transaction.Commit()) return StoreResult::Failed;
    return StoreResult::Ok;
}

std::optional<std::vector<AccountSummary>> SqliteAccountStore::List() {
    auto db = pool_->Acquire();
    if (!db) return std::nullopt;
    Statement select(
        db->Get(),
        "SELECT a.serial, a.state, a.created, COUNT(r.id), IFNULL(MAX(r.received), '') "
        "FROM accounts a LEFT JOIN registrations r ON r.serial = a.serial "
        "GROUP BY a.serial ORDER BY a.serial");
    std::vector<AccountSummary> accounts;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        accounts.push_back({select.Text(0), static_cast<AccountState>(select.Int(1)),
                            select.Text(2), select.Int(3), select.Text(4)});
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return accounts;
}

AccountLookup SqliteAccountStore::Find(std::string_view serial) {
    AccountLookup lookup;
    auto db = pool_->Acquire();
    if (!db) return lookup;
    Statement select(db->Get(),
                     "SELECT salt, hash, iterations, state FROM accounts WHERE serial = ?");
    select.Bind(1, serial);
    int rc = select.Step();
    if (rc == SQLITE_DONE) lookup.result = StoreResult::NotFound;
    if (rc != SQLITE_ROW) return lookup;
    std::int64_t state = select.Int(3);
    std::int64_t iterations = select.Int(2);
    if (state < 0 || state > 2 || iterations <= 0 || iterations > INT32_MAX) return lookup;
    lookup.password = {select.Blob(0), select.Blob(1), static_cast<std::uint32_t>(iterations)};
    lookup.state = static_cast<AccountState>(state);
    lookup.result = StoreResult::Ok;
    return lookup;
}

StoreResult SqliteAccountStore::Register(std::string_view serial, const RegistrationForm& form,
                                         std::string_view lang) {
    auto db = pool_->Acquire();
    if (!db) return StoreResult::Failed;
    Transaction transaction(db->Get());
    if (!transaction.Begun()) return StoreResult::Failed;
    const std::string* fields[] = {&form.name,  &form.company,  &form.distributor,
                                   &form.zip,   &form.address1, &form.address2,
                                   &form.phone, &form.fax,      &form.email};
    Statement same(db->Get(), SameRegistrationQuery(SqlDialect::Sqlite));
    same.Bind(1, serial).Bind(2, lang);
    int parameter = 3;
    for (const std::string* field : fields) same.Bind(parameter++, *field);
    int step = same.Step();
    if (step == SQLITE_ROW) return StoreResult::Ok;
    if (step != SQLITE_DONE) return StoreResult::Failed;
    Statement insert(db->Get(),
                     "INSERT INTO registrations(serial, received, lang, name, company, "
                     "distributor, zip, address1, address2, phone, fax, email) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, serial).Bind(2, UtcTimestamp()).Bind(3, lang);
    int index = 4;
    for (const std::string* field : fields) insert.Bind(index++, *field);
    if (!insert.Run()) return StoreResult::Failed;
    Statement update(db->Get(), "UPDATE accounts SET state = ? WHERE serial = ?");
    update.Bind(1, static_cast<std::int64_t>(AccountState::AwaitingConfirmation)).Bind(2, serial);
    if (!update.Run()) return StoreResult::Failed;
    if (sqlite3_changes(db->Get()) != 1) return StoreResult::NotFound;
    return transaction.Commit() ? StoreResult::Ok : StoreResult::Failed;
}

}  // namespace zem::service
