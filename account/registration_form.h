// The registration form as data: its fields in the order the service expects them and the
// meaning of the service's answer. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zem::account {

// What the registration dialog reports to its caller.
using RegistrationOutcome = std::int32_t;
inline constexpr RegistrationOutcome kRegistrationDone = 0;  // the service said " Done"
inline constexpr RegistrationOutcome kRegistrationTransferFailed = -1;
inline constexpr RegistrationOutcome kRegistrationWrongLength = -2;  // answer not 5 bytes
inline constexpr RegistrationOutcome kRegistrationWrongAnswer = -3;  // 5 bytes, not " Done"

// The user's entries, UTF-8.
struct RegistrationForm {
    std::string name;
    std::string company;
    std::string dealer;
    std::string postalCode;
    std::string address1;
    std::string address2;
    std::string phone;
    std::string fax;
    std::string email;
};

struct RegistrationField {
    int editId;
    std::string RegistrationForm::*text;
    const char* formKey;
    int limit;  // characters the edit takes
    bool required;
};

// Every field, in the order the service expects them in the body.
const std::array<RegistrationField, 9>& RegistrationFields();

// True when a required field is exactly empty; blanks count as an entry.
bool HasEmptyRequiredField(const RegistrationForm& form);

// `transferResult` is the transfer's result (net::kTransferOk for success).
RegistrationOutcome RegistrationOutcomeFor(int transferResult, std::string_view reply);

}  // namespace zem::account
