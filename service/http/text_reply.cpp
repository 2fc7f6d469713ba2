#include "service/http/text_reply.h"

#include <string>

namespace zem::service {

void ReplyText(httplib::Response& response, int status, std::string_view text) {
    response.status = status;
    response.set_content(std::string(text), "text/plain; charset=utf-8");
}

}  // namespace zem::service
