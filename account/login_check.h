// The login request of the change-user-info command and what it makes of the answer. Called
// on the thread that owns the session (the window thread).
#pragma once

#include <string>
#include <string_view>

namespace zem::net {
class HttpSession;
}

namespace zem::account {

// "serial=…&pwd=…[&notify=1]&clientversion=340" with both values form-encoded. Pure.
std::string LoginRequestBody(std::string_view serial, std::string_view password, bool notify);

// Sends the login request on `session` through the proxy that discovery finds, if any, and
// returns the transfer's result (0 for success); the answer is the session's reply.
int SendLoginRequest(net::HttpSession& session, std::string_view serial, std::string_view password,
                     bool notify);

enum class LoginReplyAction {
    ClientUpdateNeeded,  // "Client Update: http://…": the program must be updated first
    InvalidReply,        // too short, or a malformed client-update answer
    CredentialsRefused,  // 'I'
    Register,            // 'L' or 'U': the credentials are good, open the form
    AskRegisterAgain,    // 'P': registered but not yet confirmed by e-mail
    UnexpectedReply,     // any other tag
};

// Pure.
LoginReplyAction LoginReplyActionFor(std::string_view reply);

}  // namespace zem::account
