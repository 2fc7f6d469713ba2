// The service's request handlers, grouped by what they serve. Each function adds its routes
// to the server; the handlers run on the server's worker threads.
#pragma once

#include <httplib.h>

#include <string>

#include "service/service_context.h"

namespace zem::service {

// A route's handler: with the request's body reader (POST) or without (GET).
using BodyHandler = void (*)(ServiceContext& context, const httplib::Request& request,
                             httplib::Response& response, const httplib::ContentReader& reader);
using Handler = void (*)(ServiceContext& context, const httplib::Request& request,
                         httplib::Response& response);

// Routes POST (GET) requests that match `pattern` to `handler`, with `context`.
void RoutePost(httplib::Server& server, ServiceContext& context, const std::string& pattern,
               BodyHandler handler);
void RouteGet(httplib::Server& server, ServiceContext& context, const std::string& pattern,
              Handler handler);

// "/script/update.php" and "/script/manual.php".
void AddLoginRoutes(httplib::Server& server, ServiceContext& context);
// "/script/get.php", the current client and the manual PDF.
void AddDownloadRoutes(httplib::Server& server, ServiceContext& context);
// GET /script/manifest.php: the session's signed catalog manifest.
void AddManifestRoutes(httplib::Server& server, ServiceContext& context);
// GET /script/blocks.php?f=i: the block index of the session's list record i.
void AddBlockIndexRoutes(httplib::Server& server, ServiceContext& context);
// "/script/register.php".
void AddRegistrationRoutes(httplib::Server& server, ServiceContext& context);
// "/script/logsetdir.php" and "/script/logupload.php".
void AddLogUploadRoutes(httplib::Server& server, ServiceContext& context);
// The privacy-policy pages and their logo.
void AddSiteRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace zem::service
