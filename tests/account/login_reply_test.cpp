#include "account/login_reply.h"

#include <gtest/gtest.h>

namespace zem::account {
namespace {

TEST(LoginReplyTest, TagsMapToTheirActions) {
    using A = LoginReplyAction;
    struct Case {
        std::string_view reply;
        A action;
    };
    const Case cases[] = {
        {"", A::InvalidReply},
        {"L", A::InvalidReply},  // one byte is too short whatever it is
        {"U", A::InvalidReply},
        {"Client Update: http://host/zem.exe", A::ClientUpdateNeeded},
        {"Client Update: http://", A::ClientUpdateNeeded},
        {"Client Update: https://host/zem.exe", A::InvalidReply},
        {"Client update: http://host", A::InvalidReply},
        {"CX", A::InvalidReply},
        {"I0", A::CredentialsRefused},
        {std::string_view("L\0\0\0", 4), A::Register},
        {"U0", A::Register},
        {"P0", A::AskRegisterAgain},
        {"X0", A::UnexpectedReply},
        {"l0", A::UnexpectedReply},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginReplyActionFor(c.reply), c.action) << c.reply;
}

}  // namespace
}  // namespace zem::account
