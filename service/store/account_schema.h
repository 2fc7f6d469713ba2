// The tables of accounts and registrations, written once for both stores: only the type of
// raw bytes and of a row id differ between SQLite and PostgreSQL. Pure; any thread.
#pragma once

#include <string>

namespace zem::service {

enum class SqlDialect { Sqlite, Postgres };

// Creates what is missing and leaves existing tables as they are.
std::string AccountSchema(SqlDialect dialect);

}  // namespace zem::service
