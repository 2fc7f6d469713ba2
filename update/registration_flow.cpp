#include "update/registration_flow.h"

#include "account/registration_flow.h"
#include "update/session_messages.h"

namespace zem::update {

void RegisterUser(const app::WorkerJob& job, net::HttpSession& session) {
    job.Report().ShowQueuedStatus();  // the lines so far are on the screen before the dialogs
    // Each step shows how it ended: 45 for refused consent, 46, 44 or 47 for the form.
    if (!account::ObtainConsent()) return;
    account::RunRegistrationForm(session);
}

void AskToRegisterAgain(const app::WorkerJob& job, net::HttpSession& session) {
    const unsigned question = platform::kMbYesNo | platform::kMbIconQuestion;
    if (job.Report().Ask(msg::kConfirmationPending, question) == platform::kIdYes) {
        RegisterUser(job, session);
    }
}

}  // namespace zem::update
