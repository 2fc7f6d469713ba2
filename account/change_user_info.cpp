#include "account/change_user_info.h"

#include <string>

#include "account/login_check.h"
#include "account/registration_flow.h"
#include "app/main_window.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "net/http_session.h"
#include "platform/ui.h"
#include "res/control_ids.h"

namespace zem::account {
namespace {

using namespace platform;  // message-box flags and dialog results

void ActOnLoginReply(std::string_view reply, net::HttpSession& session) {
    switch (LoginReplyActionFor(reply)) {
        case LoginReplyAction::ClientUpdateNeeded:
            app::ShowMessage(app::msg::kClientUpdateNeeded);
            return;
        case LoginReplyAction::InvalidReply:
            app::ShowMessage(app::msg::kInvalidResponse);
            return;
        case LoginReplyAction::CredentialsRefused:
            app::ShowMessage(app::msg::kIncorrectLogin);
            return;
        case LoginReplyAction::UnexpectedReply:
            app::ShowMessage(app::msg::kInvalidResponse, kMbOk | kMbIconWarning);
            return;
        case LoginReplyAction::AskRegisterAgain:
            if (app::ShowMessage(app::msg::kConfirmationPending, kMbYesNo | kMbIconQuestion) !=
                kIdYes)
                return;
            RunRegistrationForm(session);
            return;
        case LoginReplyAction::Register:
            RunRegistrationForm(session);
            return;
    }
}

}  // namespace

void OnChangeUserInfo(app::MainWindow& window, const net::SessionSettings& settings) {
    net::HttpSession session(settings);
    if (const app::WorkerJob inputs = window.ReadInputs();
        inputs.serial.empty() || inputs.password.empty()) {
        app::ShowMessage(app::msg::kNeedCredentials);
        return;
    }

    for (int id : res::kProgressControls) window.ShowControl(id, false);
    const app::WorkerJob inputs = window.ReadInputs();

    if (!ObtainConsent(settings)) return;

    window.ShowStatus(app::GetMessageText(app::msg::kConnecting));

    const int sent = SendLoginRequest(session, inputs.serial, inputs.password, inputs.notify);
    if (sent != 0) {
        app::ShowMessage(app::CannotConnectMessage(sent));
        return;
    }
    // Later transfers on the session replace its reply.
    const std::string reply(session.Reply());
    ActOnLoginReply(reply, session);
}

}  // namespace zem::account
