// Reads a small file whole, refusing one above a bound. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zem::service {

// nullopt when the file is missing, unreadable or larger than `limit` bytes.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace zem::service
