// Small socket and file helpers of the connection gate: peer and local addresses as text,
// the unnamed spool file of a large body, and a write that finishes or fails. Event thread.
#pragma once

#include <sys/socket.h>

#include <filesystem>
#include <string_view>

#include "service/common/unique_fd.h"
#include "service/http/framed_stream.h"

namespace zem::service {

Endpoint EndpointOf(const sockaddr_storage& address);
Endpoint LocalEndpoint(int fd);
// An unnamed file: nothing is left behind whatever happens to the process.
UniqueFd OpenSpool(const std::filesystem::path& dir);
bool WriteAll(int fd, std::string_view data);

}  // namespace zem::service
