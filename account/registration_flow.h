// The two steps every registration goes through, for the change-user-info command and the
// update session alike: consent to the privacy policy, then the registration form, each with
// the message that tells the user how it ended. Any thread: the dialogs run on the window
// thread while the caller waits.
#pragma once

namespace zem::net {
class HttpSession;
struct SessionSettings;
}  // namespace zem::net

namespace zem::account {

// Runs the consent dialog, its policy fetched with `settings`; true when the user accepted.
// Otherwise kRegistrationIncomplete has been shown.
bool ObtainConsent(const net::SessionSettings& settings);

// Runs the registration form with `session` lent to it, then shows kCheckEmail (sent and
// accepted), kRegistrationNotSent (not sent or not accepted) or kRegistrationRequired
// (cancelled). Returns the dialog's result.
int RunRegistrationForm(net::HttpSession& session);

}  // namespace zem::account
