// The account dialogs in the headless UI, in English unless a test says otherwise, against
// the test server standing for both the service and the vendor web site.
#pragma once

#include <string>

#include "account/policy_store.h"
#include "app/message_catalog.h"
#include "platform/language_id.h"
#include "platform/system.h"
#include "platform/ui/headless/headless_ui.h"
#include "tests/account/account_fixture.h"

namespace zem::test {

// A page that passes the check and mentions its logo.
inline const std::string kPolicyPage =
    "<html><head>\n<meta name=\"description\" content=\"QV user-reg privacy policy\">\n"
    "</head><body><img src=\"qv-logo/qv-logo_QV_0.6.png\"></body></html>\n";
inline const std::string kLogo = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The policy pages' folder ("en" or "jp") for the user's interface language, which the consent
// dialog asks the system for at each view: English here on POSIX (LANGUAGE is set below), the
// language Wine was started in on Windows.
inline std::string UserPolicyLanguage() {
    return platform::UserUiLanguageId() == platform::kLangJapanese ? "jp" : "en";
}
inline std::string UserPolicyPath() {
    return "/priv-policy/usr-reg/" + UserPolicyLanguage() + "/";
}

// Message boxes as text and flags.
using BoxList = std::vector<std::pair<std::string, unsigned>>;

class AccountDialogTest : public AccountTest {
  protected:
    AccountDialogTest() {
        env_.Set("LANGUAGE", "en_US");
        app::SetUiLanguageIdForTesting(0x0409);
        account::PolicyFolder.clear();
    }
    ~AccountDialogTest() override { app::SetUiLanguageIdForTesting(0); }

    // What the site answers for the page of `language` ("en" or "jp") and its logo.
    void ServePolicy(const std::string& language, Reply page, Reply logo) {
        const std::string path = "/priv-policy/usr-reg/" + language + "/";
        server_.Route(path, std::move(page));
        server_.Route(path + "qv-logo/qv-logo_QV_0.6.png", std::move(logo));
    }
    void ServePolicy() {
        ServePolicy(UserPolicyLanguage(), {.body = kPolicyPage}, {.body = kLogo});
    }

    // The texts and flags of the message boxes shown so far, from the `from`th on.
    BoxList Boxes(std::size_t from = 0) const {
        BoxList boxes;
        auto records = harness_.MessageBoxes();
        for (std::size_t i = from; i < records.size(); ++i)
            boxes.emplace_back(records[i].text, records[i].flags);
        return boxes;
    }

    platform::headless::Harness harness_;
};

}  // namespace zem::test
