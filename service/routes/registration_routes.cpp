// Registration: nine hex-encoded UTF-8 fields, each ending in a zero byte, tied to the serial
// of the session's login.
#include <array>

#include "service/common/text_codec.h"
#include "service/http/request_body.h"
#include "service/routes/routes.h"

namespace zem::service {

namespace {

struct FieldRule {
    const char* key;
    std::string RegistrationForm::*member;
    std::size_t characterLimit;  // the form's limit; UTF-8 needs up to four bytes each
    bool required;
};

constexpr std::array<FieldRule, 9> kFields = {{
    {"name", &RegistrationForm::name, 32, true},
    {"company", &RegistrationForm::company, 32, true},
    {"distributor", &RegistrationForm::distributor, 32, true},
    {"zip", &RegistrationForm::zip, 7, false},
    {"address1", &RegistrationForm::address1, 32, true},
    {"address2", &RegistrationForm::address2, 32, true},
    {"phone", &RegistrationForm::phone, 20, true},
    {"fax", &RegistrationForm::fax, 20, true},
    {"email", &RegistrationForm::email, 255, true},
}};

// The text of one hex field, or nullopt when it is not hex, lacks its final zero byte, holds
// another zero byte, is not UTF-8, too long, or empty though required.
std::optional<std::string> DecodeField(const FormFields& fields, const FieldRule& rule) {
    auto hex = FieldValue(fields, rule.key);
    if (!hex) return std::nullopt;
    auto bytes = DecodeHex(*hex);
    if (!bytes || bytes->empty() || bytes->back() != '\0') return std::nullopt;
    bytes->pop_back();
    if (bytes->find('\0') != std::string::npos || !IsValidUtf8(*bytes)) return std::nullopt;
    if (bytes->size() > rule.characterLimit * 4 || (rule.required && bytes->empty())) {
        return std::nullopt;
    }
    return bytes;
}

// "lang" is sent outside Japanese only, so its absence means Japanese.
std::optional<std::string> DecodeLanguage(const FormFields& fields) {
    auto lang = FieldValue(fields, "lang");
    if (!lang) return std::string("jp");
    if (lang->size() < 2 || lang->size() > 8) return std::nullopt;
    for (char c : *lang) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return lang;
}

void HandleRegister(ServiceContext& context, const httplib::Request& request,
                    httplib::Response& response, const httplib::ContentReader& reader) {
    auto fields = ReadFormFields(reader, response);
    if (!fields) return;
    std::string serial;
    if (!context.Sessions().With(ServiceContext::SessionIdOf(request),
                                 [&](Session& session) { serial = session.serial; })) {
        ReplyText(response, 403, "Error: no session");
        return;
    }
    RegistrationForm form;
    for (const FieldRule& rule : kFields) {
        auto value = DecodeField(*fields, rule);
        if (!value) {
            ReplyText(response, 400, std::string("Error: field ") + rule.key + " is malformed");
            return;
        }
        form.*rule.member = std::move(*value);
    }
    auto lang = DecodeLanguage(*fields);
    if (!lang) {
        ReplyText(response, 400, "Error: field lang is malformed");
        return;
    }
    StoreResult stored = context.Accounts().Register(serial, form, *lang);
    if (stored == StoreResult::Ok) {
        ReplyText(response, 200, " Done");
    } else if (stored == StoreResult::NotFound) {
        ReplyText(response, 403, "Error: the account no longer exists");
    } else {
        ReplyText(response, 500, "Error: the registration could not be stored");
    }
}

}  // namespace

void AddRegistrationRoutes(httplib::Server& server, ServiceContext& context) {
    RoutePost(server, context, "/script/register.php", HandleRegister);
}

}  // namespace zem::service
