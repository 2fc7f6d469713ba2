// The service's accounts and registrations: in SQLite (DATA/accounts.sqlite, WAL mode) by
// default, or in PostgreSQL for several instances. Passwords only as salted hashes. Every
// change is one transaction. Any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/store/password_hash.h"

namespace zem::service {

enum class AccountState { Unregistered = 0, AwaitingConfirmation = 1, Confirmed = 2 };

const char* AccountStateName(AccountState state);

// A serial number as the service accepts it: 1-64 letters, digits, '.', '_' or '-', starting
// with a letter or digit (it also names the account's log folder).
bool IsValidSerial(std::string_view serial);

struct RegistrationForm {
    std::string name, company, distributor, zip, address1, address2, phone, fax, email;
};

struct AccountSummary {
    std::string serial;
    AccountState state = AccountState::Unregistered;
    std::string created;
    std::int64_t registrations = 0;
    std::string lastRegistered;  // empty when never
};

enum class StoreResult { Ok, Exists, NotFound, NotRegistered, Failed };

struct AccountLookup {
    StoreResult result = StoreResult::Failed;  // Ok, NotFound or Failed
    PasswordHash password;
    AccountState state = AccountState::Unregistered;
};

class AccountStore {
  public:
    virtual ~AccountStore() = default;

    // SQLite in the data folder: creates the folder and the database when missing; nullptr
    // with `error` on failure.
    static std::unique_ptr<AccountStore> Open(const std::filesystem::path& dataDir,
                                              std::string& error);

    virtual StoreResult Add(std::string_view serial, const PasswordHash& password,
                            AccountState state) = 0;
    // Marks a registration confirmed; NotRegistered when the account never registered.
    virtual StoreResult Confirm(std::string_view serial) = 0;
    virtual std::optional<std::vector<AccountSummary>> List() = 0;
    virtual AccountLookup Find(std::string_view serial) = 0;
    // Stores the form and marks the account registered but unconfirmed, in one transaction.
    virtual StoreResult Register(std::string_view serial, const RegistrationForm& form,
                                 std::string_view lang) = 0;
};

// Whether `store` names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresUrl(std::string_view store);

// The current time as an ISO 8601 UTC text.
std::string UtcTimestamp();

}  // namespace zem::service
