#include "account/login_reply.h"

namespace zem::account {

LoginReplyAction LoginReplyActionFor(std::string_view reply) {
    if (reply.size() < 2) return LoginReplyAction::InvalidReply;
    switch (reply.front()) {
        case 'C':
            return reply.starts_with("Client Update: http://")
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
