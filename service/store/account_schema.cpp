#include "service/store/account_schema.h"

#include <string_view>

namespace zem::service {

namespace {

// BYTES and ROW_ID stand for the dialect's types.
constexpr std::string_view kTemplate = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    serial TEXT PRIMARY KEY,
    salt BYTES NOT NULL,
    hash BYTES NOT NULL,
    iterations INTEGER NOT NULL,
    state INTEGER NOT NULL,
    created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS registrations (
    id ROW_ID,
    serial TEXT NOT NULL REFERENCES accounts(serial),
    received TEXT NOT NULL,
    lang TEXT NOT NULL,
    name TEXT NOT NULL, company TEXT NOT NULL, distributor TEXT NOT NULL, zip TEXT NOT NULL,
    address1 TEXT NOT NULL, address2 TEXT NOT NULL, phone TEXT NOT NULL, fax TEXT NOT NULL,
    email TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS registrations_by_serial ON registrations(serial);
)sql";

// PostgreSQL numbers its parameters $1, SQLite ?1.
constexpr std::string_view kSameRegistration =
    "SELECT 1 FROM accounts a JOIN registrations r ON r.serial = a.serial "
    "WHERE a.serial = $1 AND a.state = 1 "
    "AND r.id = (SELECT MAX(id) FROM registrations WHERE serial = $1) "
    "AND r.lang = $2 AND r.name = $3 AND r.company = $4 AND r.distributor = $5 "
    "AND r.zip = $6 AND r.address1 = $7 AND r.address2 = $8 AND r.phone = $9 "
    "AND r.fax = $10 AND r.email = $11";

void ReplaceAll(std::string& text, std::string_view word, std::string_view by) {
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + by.size())) {
        text.replace(at, word.size(), by);
    }
}

}  // namespace

std::string AccountSchema(SqlDialect dialect) {
    bool sqlite = dialect == SqlDialect::Sqlite;
    std::string schema(kTemplate);
    ReplaceAll(schema, "ROW_ID", sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
    ReplaceAll(schema, "BYTES", sqlite ? "BLOB" : "BYTEA");
    return schema;
}

std::string SameRegistrationQuery(SqlDialect dialect) {
    std::string query(kSameRegistration);
    if (dialect == SqlDialect::Sqlite) ReplaceAll(query, "$", "?");
    return query;
}

}  // namespace zem::service
