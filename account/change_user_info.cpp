#include "account/change_user_info.h"

#include <string>

#include "account/login_check.h"
#include "account/registration_flow.h"
#include "app/main_window.h"
#include "app/message_catalog.h"
#include "net/http_session.h"
#include "platform/ui.h"
#include "res/control_ids.h"

namespace zem::account {
namespace {

using namespace platform;  // message-box flags and dialog results

void Tell(app::MessageId id, unsigned flags = kMbOk) {
    ShowMessageBox(app::GetMessageText(id), flags);
}

void ActOnLoginReply(std::string_view reply, net::HttpSession& session) {
    switch (LoginReplyActionFor(reply)) {
        case LoginReplyAction::ClientUpdateNeeded:
            return Tell(70);
        case LoginReplyAction::InvalidReply:
            return Tell(42);
        case LoginReplyAction::CredentialsRefused:
            return Tell(49);
        case LoginReplyAction::UnexpectedReply:
            return Tell(42, kMbOk | kMbIconWarning);
        case LoginReplyAction::AskRegisterAgain:
            if (ShowMessageBox(app::GetMessageText(43), kMbYesNo | kMbIconQuestion) != kIdYes)
                return;
            RunRegistrationForm(session);
            return;
        case LoginReplyAction::Register:
            RunRegistrationForm(session);
            return;
    }
}

}  // namespace

void OnChangeUserInfo(app::MainWindow& window) {
    net::HttpSession session;
    if (const app::WorkerJob inputs = window.ReadInputs();
        inputs.serial.empty() || inputs.password.empty())
        return Tell(39);

    for (int id :
         {res::IDC_COUNTER_BAR, res::IDC_FILE_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_TEXT})
        window.ShowControl(id, false);
    const app::WorkerJob inputs = window.ReadInputs();

    if (!ObtainConsent()) return;

    window.ShowStatus(app::GetMessageText(40));

    if (SendLoginRequest(session, inputs.serial, inputs.password, inputs.notify) != 0)
        return Tell(41);
    // Later transfers on the session replace its reply.
    const std::string reply(session.Reply());
    ActOnLoginReply(reply, session);
}

}  // namespace zem::account
