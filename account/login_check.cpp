#include "account/login_check.h"

#include "net/http_session.h"
#include "net/proxy_discovery.h"
#include "net/service_interface.h"

namespace zem::account {

std::string LoginRequestBody(std::string_view serial, std::string_view password, bool notify) {
    std::string body = "serial=" + net::FormEncode(serial) + "&pwd=" + net::FormEncode(password);
    if (notify) body += "&notify=1";
    body += "&clientversion=";
    body += net::kClientVersion;
    return body;
}

int SendLoginRequest(net::HttpSession& session, std::string_view serial, std::string_view password,
                     bool notify) {
    std::string proxy;
    if (net::DiscoverProxy(session.Settings().serviceBaseUrl, proxy)) session.SetProxy(proxy);
    session.ClearParams();
    session.AddParam(LoginRequestBody(serial, password, notify));
    session.SetUrl(session.ServiceUrl(net::kUpdatePath));
    return session.Perform();
}

LoginReplyAction LoginReplyActionFor(std::string_view reply) {
    if (reply.size() < 2) return LoginReplyAction::InvalidReply;
    switch (reply.front()) {
        case 'C':
            return reply.starts_with(net::kClientUpdatePrefix)
                       ? LoginReplyAction::ClientUpdateNeeded
                       : LoginReplyAction::InvalidReply;
        case 'I':
            return LoginReplyAction::CredentialsRefused;
        case 'L':
        case 'U':
            return LoginReplyAction::Register;
        case 'P':
            return LoginReplyAction::AskRegisterAgain;
        default:
            return LoginReplyAction::UnexpectedReply;
    }
}

}  // namespace zem::account
