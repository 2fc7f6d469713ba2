// Sends the registration form to the service. Called on the thread that owns the session
// (the one that runs the registration dialog).
#pragma once

#include <cstdint>

#include "account/registration_form.h"

namespace zem::net {
class HttpSession;
}

namespace zem::account {

// Posts "name=…&company=…&distributor=…&zip=…&address1=…&address2=…&phone=…&fax=…&email=…"
// to the registration script on `session` (so with its proxy and cookies), each value the
// field's UTF-8 bytes and a zero byte as uppercase hex pairs, then "&lang=en" unless the
// interface language is Japanese. The session's earlier parameters are dropped.
RegistrationOutcome SendRegistration(net::HttpSession& session, const RegistrationForm& form,
                                     std::uint16_t uiLanguageId);

}  // namespace zem::account
