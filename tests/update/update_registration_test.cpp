// Answers 'U' and 'P': consent and the registration form, run from the update worker on the
// update session.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/policy_store.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"
#include "tests/support/environment.h"
#include "tests/update/update_flow_fixture.h"

namespace zem::update::test {
namespace {

using platform::headless::ModalDialog;
using namespace platform;  // dialog results and message-box flags

const Box kConsentRefused{"Could not complete user registration", kMbIconWarning};
const Box kCheckEmail{"Please check your email for confirmation message and try again",
                      kMbIconInformation};
const Box kNotSent{
    "User registration cannot be completed, please check your internet "
    "connection and try again",
    kMbIconWarning};
const Box kRequired{"User registration is required before software update", kMbIconError};
const Box kAskAgain{
    "A confirmation email was sent to your address, but you have not confirmed "
    "yet. Do you want to try registration again?",
    kMbYesNo | kMbIconQuestion};

class UpdateRegistrationTest : public UpdateFlowTest {
  protected:
    UpdateRegistrationTest() {
        const std::filesystem::path runtime = card_.Root() / "runtime";
        std::filesystem::create_directory(runtime);
        zem::test::UsePrivateTempIn(env_, runtime);
        settings_.sessions.siteBaseUrl = server_.BaseUrl();
        account::PolicyFolder.clear();
        server_.Route(zem::test::UserPolicyPath(),
                      zem::test::Reply{.body = zem::test::kPolicyPage});
        server_.Route(zem::test::UserPolicyPath() + "qv-logo/qv-logo_QV_0.6.png",
                      zem::test::Reply{.body = zem::test::kLogo});
    }

    void Consent(bool accept) {
        harness_.OnModal(res::IDD_CONSENT, [accept](ModalDialog& d) {
            d.Click(res::IDC_VIEW_POLICY);
            d.Click(accept ? kIdOk : kIdCancel);
        });
    }
    void Register(bool fill) {
        harness_.OnModal(res::IDD_REGISTRATION, [fill](ModalDialog& d) {
            if (!fill) {
                d.Click(kIdCancel);
                return;
            }
            for (int id : {res::IDC_REG_NAME, res::IDC_REG_COMPANY, res::IDC_REG_DISTRIBUTOR,
                           res::IDC_REG_ADDRESS1, res::IDC_REG_ADDRESS2, res::IDC_REG_PHONE,
                           res::IDC_REG_FAX, res::IDC_REG_EMAIL}) {
                d.Type(id, "x");
            }
            d.Click(kIdOk);
        });
    }
    std::vector<zem::test::ReceivedRequest> Registrations() const {
        std::vector<zem::test::ReceivedRequest> found;
        for (const auto& r : server_.Requests()) {
            if (r.path == "/script/register.php") found.push_back(r);
        }
        return found;
    }

    zem::test::ScopedEnvironment env_;
};

TEST_F(UpdateRegistrationTest, ConsentThenTheFormOnTheUpdateSession) {
    struct Case {
        const char* name;
        std::string answer;
        bool yes;  // to the question of 'P'
        bool accept;
        bool fill;
        std::string registerReply;
        std::vector<Box> boxes;
    };
    const std::vector<Case> cases = {
        {"U, consent refused", "U: register", false, false, false, "", {kConsentRefused}},
        {"U, form cancelled", "U: register", false, true, false, "", {kRequired}},
        {"U, not accepted", "U: register", false, true, true, "Error: no", {kNotSent}},
        {"U, done", "U: register", false, true, true, " Done", {kCheckEmail}},
        {"P, Yes, done", "P: pending", true, true, true, " Done", {kAskAgain, kCheckEmail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLogin(zem::test::Reply{.body = c.answer,
                                     .headers = {{"Set-Cookie", "ZEMSESSION=s42; Path=/"}}});
        server_.Route("/script/register.php", zem::test::Reply{.body = c.registerReply});
        if (c.yes) harness_.AnswerMessageBox(kIdYes);
        Consent(c.accept);
        Register(c.fill);
        RunSession();

        EXPECT_EQ(Status(), "Connecting to server... OK\r\n\r\n");
        EXPECT_EQ(Boxes(), c.boxes);
        const auto registrations = Registrations();
        ASSERT_EQ(registrations.size(), c.fill ? 1u : 0u);
        // The form went out with the cookie of the update answer: the same session.
        if (c.fill) {
            EXPECT_EQ(registrations[0].Header("Cookie"), "ZEMSESSION=s42");
        }
        EXPECT_TRUE(GetRequests().empty());
    }
}

}  // namespace
}  // namespace zem::update::test
