// File downloads: card files by list index for a logged-in session, the current client and
// the manual for anyone; sent by the service, or behind nginx named for nginx to send.
#include <charconv>

#include "service/http/accel_redirect.h"
#include "service/http/file_streaming.h"
#include "service/http/request_body.h"
#include "service/routes/routes.h"

namespace zem::service {

namespace {

std::optional<long> ParseIndex(const FormFields& fields) {
    auto text = FieldValue(fields, "f");
    if (!text || text->empty() || text->size() > 10) return std::nullopt;
    long value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

void HandleGet(ServiceContext& context, const httplib::Request& request,
               httplib::Response& response, const httplib::ContentReader& reader) {
    auto fields = ReadFormFields(reader, response);
    if (!fields) return;
    auto index = ParseIndex(*fields);
    if (!index) {
        ReplyText(response, 400, "Error: malformed request");
        return;
    }
    std::shared_ptr<const Catalog> catalog;
    bool listOpen = false;
    bool found =
        context.Sessions().With(ServiceContext::SessionIdOf(request), [&](Session& session) {
            catalog = session.catalog;
            listOpen = session.listOpen;
            if (*index == -1) session.listOpen = false;
        });
    if (!found) {
        ReplyText(response, 403, "Error: no session");
    } else if (*index == -1) {
        ReplyText(response, 200, "");
    } else if (!listOpen) {
        ReplyText(response, 409, "Error: the file list has ended");
    } else if (*index < 0 || static_cast<std::size_t>(*index) >= catalog->files.size()) {
        ReplyText(response, 404, "Error: no such file");
    } else {
        const CatalogFile& file = catalog->files[static_cast<std::size_t>(*index)];
        const ServiceOptions& options = context.Options();
        if (!options.accelPrefix.empty()) {
            RedirectToCardFile(response, options.accelPrefix, options.dataDir, file);
            return;
        }
        StreamFile(request, response, file.path, file.stamp, "BF", "application/octet-stream");
    }
}

void HandleClient(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    auto catalog = context.CurrentCatalog();
    if (!catalog->client) {
        ReplyText(response, 404, "Error: no client available");
        return;
    }
    const ClientRelease& client = *catalog->client;
    if (const std::string& accel = context.Options().accelPrefix; !accel.empty()) {
        RedirectToFile(response, accel, "client/", client.path.filename().string(), client.path,
                       client.stamp);
        return;
    }
    StreamFile(request, response, client.path, client.stamp, {}, "application/octet-stream");
}

void HandleManualFile(ServiceContext& context, const httplib::Request& request,
                      httplib::Response& response) {
    auto catalog = context.CurrentCatalog();
    // Only the catalog's manual: the name is compared, never used to build a path.
    if (!catalog->manual || request.matches.size() < 2 ||
        request.matches[1].str() != catalog->manual->name) {
        ReplyText(response, 404, "Error: no such manual");
        return;
    }
    const ManualFile& manual = *catalog->manual;
    if (const std::string& accel = context.Options().accelPrefix; !accel.empty()) {
        RedirectToFile(response, accel, "manual/", manual.name, manual.path, manual.stamp);
        return;
    }
    StreamFile(request, response, manual.path, manual.stamp, {}, "application/pdf");
}

}  // namespace

void AddDownloadRoutes(httplib::Server& server, ServiceContext& context) {
    RoutePost(server, context, "/script/get.php", HandleGet);
    RouteGet(server, context, "/client/zem.exe", HandleClient);
    RouteGet(server, context, "/manual/([^/]+)", HandleManualFile);
}

}  // namespace zem::service
