// Behind nginx the service only names a file and nginx sends it (X-Accel-Redirect to an
// internal location under --accel-redirect), ranges included, so no worker carries a body.
// A card file goes out from its copy with the "BF" prefix, made once per content in the data
// folder's "accel" folder. Server worker threads.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "service/catalog/catalog.h"

namespace zem::service {

// The folder of the prefixed copies, below the data folder.
inline constexpr std::string_view kAccelFolder = "accel";

// Answers with `prefix` + `folder` + `name` (percent-encoded) as X-Accel-Redirect when the
// file is still as catalogued (503 otherwise, as when the service sends it itself).
void RedirectToFile(httplib::Response& response, const std::string& prefix, std::string_view folder,
                    std::string_view name, const std::filesystem::path& path,
                    const FileStamp& stamp);

// The same for a card file: `prefix` + "card/<digest>-<size>", its prefixed copy made first
// when it is not there yet.
void RedirectToCardFile(httplib::Response& response, const std::string& prefix,
                        const std::filesystem::path& dataDir, const CatalogFile& file);

}  // namespace zem::service
