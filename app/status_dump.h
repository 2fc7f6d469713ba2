// For scripts that run the program unattended: the status box's last text, written to the
// file that ZEM_STATUS_DUMP names when the main window has closed. Window thread.
#pragma once

#include <string>

namespace zem::app {

inline constexpr const char* kStatusDumpVariable = "ZEM_STATUS_DUMP";

// Writes `statusText` to the file named by ZEM_STATUS_DUMP; nothing when it is not set.
// False when the file could not be written.
bool DumpStatusText(const std::string& statusText);

}  // namespace zem::app
