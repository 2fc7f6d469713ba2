#include "service/routes/routes.h"

namespace zem::service {

void RoutePost(httplib::Server& server, ServiceContext& context, const std::string& pattern,
               BodyHandler handler) {
    server.Post(pattern,
                [&context, handler](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
                    handler(context, request, response, reader);
                });
}

void RouteGet(httplib::Server& server, ServiceContext& context, const std::string& pattern,
              Handler handler) {
    server.Get(pattern,
               [&context, handler](const httplib::Request& request, httplib::Response& response) {
                   handler(context, request, response);
               });
}

}  // namespace zem::service
