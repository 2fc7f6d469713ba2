// Streams a catalog file as a response body straight from disk: on the gate's stream the
// file's bytes go from the file to the socket (sendfile) and never through memory, elsewhere
// in blocks, so that a file of several GiB costs a worker at most one block. Server worker
// threads.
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
// gets 206 with that part and its Content-Range, and 416 with "Content-Range: bytes */TOTAL"
// and no body when the range lies past the body; a Range header that is not understood, and
// several ranges, get the whole body with 200 (service/http/byte_range.h).
void StreamFile(const httplib::Request& request, httplib::Response& response,
                const std::filesystem::path& path, const FileStamp& stamp, std::string prefix,
                std::string_view contentType);

}  // namespace zem::service
