#include "account/change_user_info.h"

#include <string>

#include "account/login_check.h"
#include "account/registration_flow.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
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

void OnChangeUserInfo(app::CPlovikDlg& window) {
    net::HttpSession session;
    window.UpdateData(true);
    if (window.m_strSerial.empty() || window.m_strPassword.empty()) return Tell(39);

    for (int id :
         {res::IDC_COUNTER_BAR, res::IDC_FILE_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_TEXT})
        window.ShowItem(id, false);
    window.UpdateData(true);

    if (!ObtainConsent()) return;

    window.m_strStatus = app::GetMessageText(40);
    window.UpdateData(false);

    if (SendLoginRequest(session, window.m_strSerial, window.m_strPassword, window.m_bNotify) != 0)
        return Tell(41);
    // Later transfers on the session replace its reply.
    const std::string reply(session.Reply());
    ActOnLoginReply(reply, session);
}

}  // namespace zem::account
