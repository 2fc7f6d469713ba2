#include "account/registration_request.h"

#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/language_id.h"

namespace zem::account {

RegistrationOutcome SendRegistration(net::HttpSession& session, const RegistrationForm& form,
                                     std::uint16_t uiLanguageId) {
    session.SetUrl(session.ServiceUrl(net::kRegisterPath));
    session.ClearParams();
    for (const RegistrationField& field : RegistrationFields()) {
        // The service expects every value to carry its terminating zero byte.
        const std::string& text = form.*field.text;
        session.AddHexParam(field.formKey, text.c_str(), text.size() + 1);
    }
    if (uiLanguageId != platform::kLangJapanese) session.AddParam("lang=en");
    int result = session.Perform();
    return RegistrationOutcomeFor(result, session.Reply());
}

}  // namespace zem::account
