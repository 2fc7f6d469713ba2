// Reading a request body with an upper bound, so a client cannot make a worker hold more
// than the bound in memory. Server worker threads.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

#include "service/common/text_codec.h"

namespace zem::service {

// The largest bodies a request may carry: a tool's log upload, and any form.
inline constexpr std::size_t kLogUploadBodyLimit = 64u << 20;
inline constexpr std::size_t kFormBodyLimit = 64u << 10;

enum class BodyStatus { Ok, TooLarge, Broken };

struct BodyRead {
    BodyStatus status = BodyStatus::Broken;
    std::string body;
};

BodyRead ReadBody(const httplib::ContentReader& reader, std::size_t limit);

// Reads and form-decodes a body of at most kFormBodyLimit bytes. On failure the response is
// already set (413 too large, 400 broken or malformed) and nullopt comes back.
std::optional<FormFields> ReadFormFields(const httplib::ContentReader& reader,
                                         httplib::Response& response);

}  // namespace zem::service
