// The account dialogs as the update session runs them. Update worker thread.
#pragma once

namespace zem::net {
class HttpSession;
}

namespace zem::update {

// The consent dialog's modal result.
int RunConsentDialog();

// The registration form's modal result; the form sends through `session` and puts its
// outcome (0 when the service took the registration) into `outcome`.
int RunRegistrationDialog(net::HttpSession& session, int& outcome);

}  // namespace zem::update
