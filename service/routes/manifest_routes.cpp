// The vendor's signed catalog manifest for a logged-in session: the one of the catalog whose
// list (or client offer) the login answered, so that it always describes what the session
// hands out.
#include "service/routes/routes.h"

namespace zem::service {

namespace {

void HandleManifest(ServiceContext& context, const httplib::Request& request,
                    httplib::Response& response) {
    std::shared_ptr<const Catalog> catalog;
    bool found = context.Sessions().With(ServiceContext::SessionIdOf(request),
                                         [&](Session& session) { catalog = session.catalog; });
    if (!found) {
        ReplyText(response, 403, "Error: no session");
        return;
    }
    // "?part=blocks": the manifest's appendix, the digests of the block indexes.
    const bool appendix = request.get_param_value("part") == "blocks";
    const std::string& text = appendix ? catalog->manifestBlocks : catalog->manifest;
    if (text.empty()) {
        ReplyText(response, 404, "Error: this catalog has no signed manifest");
    } else {
        response.status = 200;
        response.set_content(text, "text/plain; charset=utf-8");
    }
}

}  // namespace

void AddManifestRoutes(httplib::Server& server, ServiceContext& context) {
    RouteGet(server, context, "/script/manifest.php", HandleManifest);
}

}  // namespace zem::service
