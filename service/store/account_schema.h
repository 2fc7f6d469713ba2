// The tables of accounts and registrations, written once for both stores: only the type of
// raw bytes and of a row id differ between SQLite and PostgreSQL. Pure; any thread.
#pragma once

#include <string>

namespace zem::service {

enum class SqlDialect { Sqlite, Postgres };

// Creates what is missing and leaves existing tables as they are.
std::string AccountSchema(SqlDialect dialect);

// One row when the account awaits confirmation and its newest registration is this one:
// parameters 1 serial, 2 language, 3-11 the form's nine fields in the table's order. A
// registration sent again (a proxy's retry) is then not stored twice.
std::string SameRegistrationQuery(SqlDialect dialect);

}  // namespace zem::service
