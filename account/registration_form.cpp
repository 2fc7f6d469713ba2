#include "account/registration_form.h"

#include "res/control_ids.h"

namespace zem::account {

const std::array<RegistrationField, 9>& RegistrationFields() {
    using F = RegistrationForm;
    static const std::array<RegistrationField, 9> kFields{{
        {res::IDC_REG_NAME, &F::name, "name", 32, true},
        {res::IDC_REG_COMPANY, &F::company, "company", 32, true},
        {res::IDC_REG_DISTRIBUTOR, &F::dealer, "distributor", 32, true},
        {res::IDC_REG_ZIP, &F::postalCode, "zip", 7, false},
        {res::IDC_REG_ADDRESS1, &F::address1, "address1", 32, true},
        {res::IDC_REG_ADDRESS2, &F::address2, "address2", 32, true},
        {res::IDC_REG_PHONE, &F::phone, "phone", 20, true},
        {res::IDC_REG_FAX, &F::fax, "fax", 20, true},
        {res::IDC_REG_EMAIL, &F::email, "email", 255, true},
    }};
    return kFields;
}

bool HasEmptyRequiredField(const RegistrationForm& form) {
    for (const RegistrationField& field : RegistrationFields()) {
        if (field.required && (form.*field.text).empty()) return true;
    }
    return false;
}

RegistrationOutcome RegistrationOutcomeFor(int transferResult, std::string_view reply) {
    if (transferResult != 0) return kRegistrationTransferFailed;
    if (reply.size() != 5) return kRegistrationWrongLength;
    if (reply != " Done") return kRegistrationWrongAnswer;
    return kRegistrationDone;
}

}  // namespace zem::account
