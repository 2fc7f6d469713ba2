#include "account/registration_flow.h"

#include "account/agree_dialog.h"
#include "account/reg_dialog.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "platform/ui.h"

namespace zem::account {

using namespace platform;  // message-box flags and dialog results

bool ObtainConsent(const net::SessionSettings& settings) {
    CAgreeDialog consent(settings);
    if (consent.DoModal() == kIdOk) return true;
    app::ShowMessage(app::msg::kRegistrationIncomplete, kMbOk | kMbIconWarning);
    return false;
}

int RunRegistrationForm(net::HttpSession& session) {
    RegistrationOutcome outcome = kRegistrationDone;
    CRegDialog form;
    form.SetSession(&session);
    form.SetOutcome(&outcome);
    const int result = form.DoModal();
    if (result == kIdOk && outcome == kRegistrationDone)
        app::ShowMessage(app::msg::kCheckEmail, kMbOk | kMbIconInformation);
    else if (result == kIdOk)
        app::ShowMessage(app::msg::kRegistrationNotSent, kMbOk | kMbIconWarning);
    else
        app::ShowMessage(app::msg::kRegistrationRequired, kMbOk | kMbIconError);
    return result;
}

}  // namespace zem::account
