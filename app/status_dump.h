// For scripts that run the program unattended: the status box's last text, written to the
// file that ZEM_STATUS_DUMP names (the run's settings) when the main window has closed. Window
// thread.
#pragma once

#include <string>

namespace zem::app {

inline constexpr const char* kStatusDumpVariable = "ZEM_STATUS_DUMP";

// Writes `statusText` to the file `path`; nothing when it is empty. False when the file could
// not be written.
bool DumpStatusText(const std::string& path, const std::string& statusText);

}  // namespace zem::app
