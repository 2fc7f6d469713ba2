// Spreading a newly downloaded "Reports\table.css" to the report folders that have a copy
// and to the PC report viewer's folder. Called on the update worker thread. Works with full
// paths and never changes the working directory, which the whole process shares.
#pragma once

#include <string>
#include <vector>

namespace zem::update {

// A copy that could not be written: its path as the walk built it, and the system's error.
struct StylesheetFault {
    std::string path;
    int error = 0;
};

// Refreshes every "table.css" (exact case) in the folders below root\Reports, at any depth,
// from root\Reports\table.css; then creates AppData\KZD\Reports as needed and writes its
// table.css. A missing folder is passed over; each copy that fails is returned, the old copy
// left whole in its place.
std::vector<StylesheetFault> InstallReportStylesheet(const std::string& root);
// The same with the working directory (the card's root) as root.
std::vector<StylesheetFault> InstallReportStylesheet();

// One step of the walk: `folder` (full path) and everything below it. `source` is the full
// path of the folder that holds the new stylesheet; its own files are never overwritten.
void RefreshStylesheetCopies(const std::string& source, const std::string& folder,
                             std::vector<StylesheetFault>& faults);

}  // namespace zem::update
