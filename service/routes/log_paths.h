// Checks on the folder and file names a tool sends with its logs: they must stay inside the
// serial's log folder. Pure functions; any thread.
#pragma once

#include <string_view>

namespace zem::service {

// One name: not empty, not "." or "..", no '/', '\\', ':' or control character, UTF-8,
// at most 255 bytes.
bool IsSafeLogName(std::string_view name);

// "" (the top) or safe names joined by single '/', at most 1024 bytes; nothing absolute.
bool IsSafeLogDir(std::string_view dir);

}  // namespace zem::service
