// MD5 of a file, read in large blocks so that a file of any size costs constant memory.
// Any thread.
#pragma once

#include <filesystem>
#include <optional>

#include "service/catalog/file_list_encoder.h"

namespace zem::service {

std::optional<Md5Digest> DigestFile(const std::filesystem::path& path);

}  // namespace zem::service
