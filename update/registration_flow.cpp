#include "update/registration_flow.h"

#include "account/registration_flow.h"
#include "update/card_files/session_messages.h"

namespace zem::update {

void RegisterUser(const app::WorkerJob& job, net::HttpSession& session) {
    job.Report().ShowQueuedStatus();  // the lines so far are on the screen before the dialogs
    // Each step shows how it ended: kRegistrationIncomplete for refused consent, kCheckEmail,
    // kRegistrationNotSent or kRegistrationRequired for the form.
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
