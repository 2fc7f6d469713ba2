#include "account/registration_flow.h"

#include "account/agree_dialog.h"
#include "account/reg_dialog.h"
#include "app/message_catalog.h"
#include "platform/ui.h"

namespace zem::account {

using namespace platform;  // message-box flags and dialog results

bool ObtainConsent() {
    CAgreeDialog consent;
    if (consent.DoModal() == kIdOk) return true;
    ShowMessageBox(app::GetMessageText(45), kMbOk | kMbIconWarning);
    return false;
}

int RunRegistrationForm(net::HttpSession& session) {
    RegistrationOutcome outcome = kRegistrationDone;
    CRegDialog form;
    form.SetSession(&session);
    form.SetOutcome(&outcome);
    const int result = form.DoModal();
    if (result == kIdOk && outcome == kRegistrationDone)
        ShowMessageBox(app::GetMessageText(46), kMbOk | kMbIconInformation);
    else if (result == kIdOk)
        ShowMessageBox(app::GetMessageText(44), kMbOk | kMbIconWarning);
    else
        ShowMessageBox(app::GetMessageText(47), kMbOk | kMbIconError);
    return result;
}

}  // namespace zem::account
