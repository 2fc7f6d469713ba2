// The command line of zem-service: serving, and the account administration commands.
// Pure functions; main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "service/service_context.h"

namespace zem::service {

struct ServeCommand {
    ServiceOptions options;
};

// The account commands work on the data folder's SQLite store, or on a PostgreSQL store
// ("postgresql://..." in `store`).
struct AccountAddCommand {
    std::filesystem::path dataDir;
    std::string store;
    std::string serial;
    std::string password;  // "-" reads it from standard input instead
    bool registered = false;
};

struct AccountConfirmCommand {
    std::filesystem::path dataDir;
    std::string store;
    std::string serial;
};

struct AccountListCommand {
    std::filesystem::path dataDir;
    std::string store;
};

using Command =
    std::variant<ServeCommand, AccountAddCommand, AccountConfirmCommand, AccountListCommand>;

struct ParsedCommand {
    std::optional<Command> command;
    std::string error;  // set when the command line is refused
};

ParsedCommand ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace zem::service
