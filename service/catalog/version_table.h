// The catalog's optional catalog.tsv: per-file version stamp and version-check flag.
// One line per file: card name, TAB, version (up to 15 bytes), TAB, version check (0-255).
// Blank lines and lines starting with '#' are skipped; '/' in a name counts as '\'.
// Pure functions; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "service/catalog/file_list_encoder.h"

namespace zem::service {

struct VersionSetting {
    VersionStamp version{};  // zero-padded
    std::uint8_t versionCheck = 0;
};

using VersionTable = std::map<std::string, VersionSetting, std::less<>>;

struct VersionTableParse {
    std::optional<VersionTable> table;
    std::string error;  // names the line when the table is refused
};

VersionTableParse ParseVersionTable(std::string_view text);

}  // namespace zem::service
