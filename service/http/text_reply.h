// Plain-text answers. Server worker threads.
#pragma once

#include <httplib.h>

#include <string_view>

namespace zem::service {

// Sets `status` and `text` as the answer's body, in UTF-8.
void ReplyText(httplib::Response& response, int status, std::string_view text);

}  // namespace zem::service
