// Log upload: the folder announcement names where the session's next files go, below
// DATA/logs/SERIAL; each upload is answered 200 only once its file is on disk.
#include "service/http/request_body.h"
#include "service/routes/log_paths.h"
#include "service/routes/log_upload_receiver.h"
#include "service/routes/routes.h"

namespace zem::service {

namespace {

void HandleSetDir(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response, const httplib::ContentReader& reader) {
    auto fields = ReadFormFields(reader, response);
    if (!fields) return;
    auto dir = FieldValue(*fields, "dir");
    bool safe = dir && IsSafeLogDir(*dir);
    if (!context.Sessions().With(ServiceContext::SessionIdOf(request), [&](Session& session) {
            session.logDir = safe ? dir : std::nullopt;
        })) {
        ReplyText(response, 403, "Error: no session");
    } else if (!safe) {
        ReplyText(response, 400, "Error: folder refused");
    } else {
        ReplyText(response, 200, "OK");
    }
}

// The body may have been left half read: the connection ends with the answer.
void ReplyUploadFailure(httplib::Response& response, LogUploadReceiver::Failure failure) {
    response.set_header("Connection", "close");
    switch (failure) {
        case LogUploadReceiver::Failure::TooLarge:
            ReplyText(response, 413, "Error: upload too large");
            return;
        case LogUploadReceiver::Failure::Storage:
            ReplyText(response, 500, "Error: the file could not be stored");
            return;
        default:
            ReplyText(response, 400, "Error: malformed upload");
            return;
    }
}

// A refusal before the body was read leaves its bytes on the connection, where they would be
// taken for the next request; the connection ends with the answer instead.
void RefuseUnread(httplib::Response& response, int status, const char* text) {
    response.set_header("Connection", "close");
    ReplyText(response, status, text);
}

void HandleUpload(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response, const httplib::ContentReader& reader) {
    std::string serial;
    std::optional<std::string> dir;
    if (!context.Sessions().With(ServiceContext::SessionIdOf(request), [&](Session& session) {
            serial = session.serial;
            dir = session.logDir;
        })) {
        RefuseUnread(response, 403, "Error: no session");
        return;
    }
    if (!dir) {
        RefuseUnread(response, 400, "Error: folder refused");
        return;
    }
    if (!request.is_multipart_form_data()) {
        RefuseUnread(response, 400, "Error: malformed upload");
        return;
    }
    LogUploadReceiver receiver(context.IncomingDir(), kLogUploadBodyLimit);
    bool read = reader(
        [&](const httplib::MultipartFormData& part) { return receiver.OnPartStart(part.name); },
        [&](const char* data, std::size_t length) { return receiver.OnData(data, length); });
    if (receiver.LastFailure() != LogUploadReceiver::Failure::None) {
        ReplyUploadFailure(response, receiver.LastFailure());
    } else if (!read || !receiver.Complete() || !IsSafeLogName(receiver.Name())) {
        ReplyUploadFailure(response, LogUploadReceiver::Failure::Malformed);
    } else {
        std::filesystem::path folder = context.LogsDir() / serial;
        if (!dir->empty()) folder /= *dir;
        if (receiver.Store(folder).empty())
            ReplyUploadFailure(response, receiver.LastFailure());
        else
            ReplyText(response, 200, "OK");
    }
}

}  // namespace

void AddLogUploadRoutes(httplib::Server& server, ServiceContext& context) {
    RoutePost(server, context, "/script/logsetdir.php", HandleSetDir);
    RoutePost(server, context, std::string(kLogUploadPath), HandleUpload);
}

}  // namespace zem::service
