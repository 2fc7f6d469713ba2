// Streams a catalog file as a response body in blocks, straight from disk, so that a file of
// several GiB costs a worker only one block of memory. Server worker threads.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "service/catalog/catalog.h"

namespace zem::service {

// Sets `response` to `prefix` followed by the file's bytes. When the file no longer looks as
// it did when the catalog was read (`stamp`), answers 503 instead: its bytes would not match
// the list the client holds. A request for one byte range of that body (a resumed download)
// gets 206 with Content-Range, and 416 when the range starts beyond the body or several
// ranges are asked for.
void StreamFile(const httplib::Request& request, httplib::Response& response,
                const std::filesystem::path& path, const FileStamp& stamp, std::string prefix,
                std::string_view contentType);

}  // namespace zem::service
