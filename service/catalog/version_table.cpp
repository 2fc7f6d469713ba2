#include "service/catalog/version_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace zem::service {

namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> columns;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return columns;
        start = tab + 1;
    }
}

std::optional<std::uint8_t> ParseVersionCheck(std::string_view text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Returns an error text, empty when the line went into the table.
std::string AddLine(std::string_view line, VersionTable& table) {
    std::vector<std::string_view> columns = SplitTabs(line);
    if (columns.size() != 3) return "expected name, version and version check";
    std::string name(columns[0]);
    std::replace(name.begin(), name.end(), '/', '\\');
    if (!IsEncodableName(name)) return "file name missing or too long";
    if (columns[1].size() > VersionStamp{}.size()) return "version longer than 15 bytes";
    auto versionCheck = ParseVersionCheck(columns[2]);
    if (!versionCheck) return "version check must be a number from 0 to 255";
    VersionSetting setting;
    std::memcpy(setting.version.data(), columns[1].data(), columns[1].size());
    setting.versionCheck = *versionCheck;
    if (!table.emplace(std::move(name), setting).second) return "file listed twice";
    return {};
}

}  // namespace

VersionTableParse ParseVersionTable(std::string_view text) {
    VersionTable table;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string error = AddLine(line, table);
        if (!error.empty()) {
            return {std::nullopt, "catalog.tsv line " + std::to_string(lineNumber) + ": " + error};
        }
    }
    return {std::move(table), {}};
}

}  // namespace zem::service
