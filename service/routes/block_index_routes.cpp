// The block index of a card file for a logged-in session, from the catalog load the session's
// list came from, so that it describes the very file get.php sends for that index.
#include <charconv>

#include "service/routes/routes.h"

namespace zem::service {

namespace {

std::optional<std::size_t> ListIndex(const httplib::Request& request) {
    const std::string text = request.get_param_value("f");
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.size() > 10 || error != std::errc() ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void HandleBlockIndex(ServiceContext& context, const httplib::Request& request,
                      httplib::Response& response) {
    const std::optional<std::size_t> index = ListIndex(request);
    if (!index) {
        ReplyText(response, 400, "Error: malformed request");
        return;
    }
    std::shared_ptr<const Catalog> catalog;
    bool found = context.Sessions().With(ServiceContext::SessionIdOf(request),
                                         [&](Session& session) { catalog = session.catalog; });
    if (!found) {
        ReplyText(response, 403, "Error: no session");
    } else if (*index >= catalog->files.size() || !catalog->files[*index].blockIndex) {
        ReplyText(response, 404, "Error: no block index for this file");
    } else {
        response.status = 200;
        response.set_content(*catalog->files[*index].blockIndex, "application/octet-stream");
    }
}

}  // namespace

void AddBlockIndexRoutes(httplib::Server& server, ServiceContext& context) {
    RouteGet(server, context, "/script/blocks.php", HandleBlockIndex);
}

}  // namespace zem::service
