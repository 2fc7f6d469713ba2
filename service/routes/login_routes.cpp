// Login: the update request answers with a one-letter tag; the manual request names the
// manual's URL. Both check the serial number and password the same way.
#include <charconv>

#include "service/common/text_codec.h"
#include "service/http/request_body.h"
#include "service/routes/routes.h"

namespace zem::service {

namespace {

enum class LoginOutcome { Malformed, Refused, Failed, Busy, Accepted };

struct Login {
    LoginOutcome outcome = LoginOutcome::Malformed;
    std::string serial;
    AccountState state = AccountState::Unregistered;
};

Login CheckLogin(ServiceContext& context, const FormFields& fields, const std::string& address) {
    Login login;
    auto serial = FieldValue(fields, "serial");
    auto password = FieldValue(fields, "pwd");
    if (!serial || !password || serial->empty() || password->empty() || password->size() > 1024) {
        return login;
    }
    login.serial = *serial;
    LoginGuard& guard = context.Logins();
    // Over the limit the answer is a wrong login, without spending the hash on it.
    if (guard.Blocked(*serial, address)) {
        login.outcome = LoginOutcome::Refused;
        return login;
    }
    AccountLookup account = IsValidSerial(*serial) ? context.Accounts().Find(*serial)
                                                   : AccountLookup{StoreResult::NotFound, {}, {}};
    if (account.result == StoreResult::Failed) {
        login.outcome = LoginOutcome::Failed;
        return login;
    }
    // An unknown serial costs the same time as a wrong password.
    bool known = account.result == StoreResult::Ok;
    HashSlot slot(guard);
    if (!slot.Held()) {
        login.outcome = LoginOutcome::Busy;
        return login;
    }
    bool match = VerifyPassword(*password, known ? account.password : DecoyPasswordHash());
    login.outcome = known && match ? LoginOutcome::Accepted : LoginOutcome::Refused;
    login.state = account.state;
    if (login.outcome == LoginOutcome::Accepted)
        guard.RecordSuccess(*serial);
    else
        guard.RecordFailure(*serial, address);
    return login;
}

// "0" or "1" when present.
bool IsFlag(const FormFields& fields, std::string_view name) {
    auto value = FieldValue(fields, name);
    return !value || *value == "0" || *value == "1";
}

std::optional<std::uint32_t> ClientVersion(const FormFields& fields) {
    auto text = FieldValue(fields, "clientversion");
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

bool StartSession(ServiceContext& context, httplib::Response& response, const Login& login,
                  std::shared_ptr<const Catalog> catalog) {
    std::string id = context.Sessions().Create(login.serial, std::move(catalog));
    if (id.empty()) {
        ReplyText(response, 500, "Error: no session could be made");
        return false;
    }
    response.set_header("Set-Cookie",
                        std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly");
    return true;
}

// Answers of at least two bytes: the program takes a shorter one as no answer at all.
void AnswerUpdate(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response, const Login& login, std::uint32_t clientVersion) {
    std::shared_ptr<const Catalog> catalog = context.CurrentCatalog();
    if (login.state == AccountState::Unregistered) {
        if (StartSession(context, response, login, catalog)) {
            ReplyText(response, 200, "U: registration required");
        }
        return;
    }
    if (login.state == AccountState::AwaitingConfirmation) {
        if (StartSession(context, response, login, catalog)) {
            ReplyText(response, 200, "P: registration not yet confirmed");
        }
        return;
    }
    if (catalog->client && clientVersion < catalog->client->version &&
        context.TakeClientOffer(login.serial)) {
        // A session too, so that the program can ask for the manifest that names the client.
        if (StartSession(context, response, login, catalog)) {
            ReplyText(response, 200,
                      "Client Update: " + context.BaseUrl(request) + "/client/zem.exe");
        }
        return;
    }
    if (StartSession(context, response, login, catalog)) {
        response.status = 200;
        response.set_content(catalog->fileList, "application/octet-stream");
    }
}

void HandleUpdate(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response, const httplib::ContentReader& reader) {
    auto fields = ReadFormFields(reader, response);
    if (!fields) return;
    auto clientVersion = ClientVersion(*fields);
    Login login;
    if (clientVersion && IsFlag(*fields, "notify") && IsFlag(*fields, "batch")) {
        login = CheckLogin(context, *fields, context.ClientAddress(request));
    }
    switch (login.outcome) {
        case LoginOutcome::Malformed:
            ReplyText(response, 400, "Error: malformed request");
            return;
        case LoginOutcome::Failed:
            ReplyText(response, 500, "Error: account store unavailable");
            return;
        case LoginOutcome::Busy:
            ReplyText(response, 503, "Error: too many logins at once, try again");
            return;
        case LoginOutcome::Refused:
            ReplyText(response, 200, "I: incorrect serial number or password");
            return;
        case LoginOutcome::Accepted:
            AnswerUpdate(context, request, response, login, *clientVersion);
            return;
    }
}

void HandleManual(ServiceContext& context, const httplib::Request& request,
                  httplib::Response& response, const httplib::ContentReader& reader) {
    auto fields = ReadFormFields(reader, response);
    if (!fields) return;
    Login login = CheckLogin(context, *fields, context.ClientAddress(request));
    if (login.outcome == LoginOutcome::Malformed) {
        ReplyText(response, 400, "Error: malformed request");
    } else if (login.outcome == LoginOutcome::Failed) {
        ReplyText(response, 500, "Error: account store unavailable");
    } else if (login.outcome == LoginOutcome::Busy) {
        ReplyText(response, 503, "Error: too many logins at once, try again");
    } else if (login.outcome == LoginOutcome::Refused) {
        ReplyText(response, 403, "Error: incorrect serial number or password");
    } else if (auto catalog = context.CurrentCatalog(); !catalog->manual) {
        ReplyText(response, 404, "Error: no manual available");
    } else {
        ReplyText(response, 200,
                  "PDF AT: " + context.BaseUrl(request) + "/manual/" +
                      EncodeUrlPathSegment(catalog->manual->name));
    }
}

}  // namespace

void AddLoginRoutes(httplib::Server& server, ServiceContext& context) {
    RoutePost(server, context, "/script/update.php", HandleUpdate);
    RoutePost(server, context, "/script/manual.php", HandleManual);
}

}  // namespace zem::service
