#include "update/registration_flow.h"

#include "update/account_dialogs.h"
#include "update/session_messages.h"

namespace zem::update {

void RegisterUser(const app::WorkerJob&, net::HttpSession& session) {
    if (RunConsentDialog() != platform::kIdOk) {
        ShowMessage(msg::kRegistrationIncomplete, platform::kMbIconWarning);
        return;
    }
    int outcome = 0;
    const int result = RunRegistrationDialog(session, outcome);
    if (result != platform::kIdOk) {
        ShowMessage(msg::kRegistrationRequired, platform::kMbIconError);
    } else if (outcome != 0) {
        ShowMessage(msg::kRegistrationNotSent, platform::kMbIconWarning);
    } else {
        ShowMessage(msg::kCheckEmail, platform::kMbIconInformation);
    }
}

void AskToRegisterAgain(const app::WorkerJob& job, net::HttpSession& session) {
    const unsigned question = platform::kMbYesNo | platform::kMbIconQuestion;
    if (ShowMessage(msg::kConfirmationPending, question) == platform::kIdYes) {
        RegisterUser(job, session);
    }
}

}  // namespace zem::update
