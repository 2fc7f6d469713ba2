// The request log's line: time, peer, method, path, status, bytes. Never a query or a body;
// bytes a client could use to forge lines are written as %XX. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zem::service {

std::string RequestLogLine(std::string_view peer, std::string_view method, std::string_view path,
                           int status, std::size_t bytes);

}  // namespace zem::service
