// What the change-user-info command does with the service's answer to its login request.
// Pure, any thread.
#pragma once

#include <string_view>

namespace zem::account {

enum class LoginReplyAction {
    ClientUpdateNeeded,  // "Client Update: http://…": the program must be updated first
    InvalidReply,        // too short, or a malformed client-update answer
    CredentialsRefused,  // 'I'
    Register,            // 'L' or 'U': the credentials are good, open the form
    AskRegisterAgain,    // 'P': registered but not yet confirmed by e-mail
    UnexpectedReply,     // any other tag
};

LoginReplyAction LoginReplyActionFor(std::string_view reply);

}  // namespace zem::account
