#include "account/change_user_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "program/program_jobs.h"
#include "program/run_settings.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"
#include "zem_build_settings.h"

namespace zem::account {
namespace {

using namespace platform;  // dialog results and message-box flags
using platform::headless::ModalDialog;
using test::BoxList;

std::string Text(app::MessageId id) {
    return app::GetMessageText(id);
}

class ChangeUserInfoTest : public test::AccountDialogTest {
  protected:
    ChangeUserInfoTest() {
        ServePolicy();
        server_.Route("/script/register.php", test::Reply{.body = " Done"});
    }

    // The user accepts the policy after viewing it.
    void AcceptConsent() {
        harness_.OnModal(res::IDD_CONSENT, [](ModalDialog& d) {
            d.Click(res::IDC_VIEW_POLICY);
            d.Click(kIdOk);
        });
    }
    // The user fills in the form and confirms it.
    void FillRegistration() {
        harness_.OnModal(res::IDD_REGISTRATION, [](ModalDialog& d) {
            for (int id : {res::IDC_REG_NAME, res::IDC_REG_COMPANY, res::IDC_REG_DISTRIBUTOR,
                           res::IDC_REG_ADDRESS1, res::IDC_REG_ADDRESS2, res::IDC_REG_PHONE,
                           res::IDC_REG_FAX, res::IDC_REG_EMAIL})
                d.Type(id, "x");
            d.Click(kIdOk);
        });
    }
    void Answer(test::Reply reply) { server_.Route("/script/update.php", std::move(reply)); }

    // Presses "Change user info" in the real main window with the program's jobs.
    void Press(const std::string& serial = "S1", const std::string& password = "pw",
               bool notify = true, bool batch = false) {
        app::RunSettings settings = program::BuiltRunSettings();
        settings.sessions = sessions_;
        app::CPlovikDlg window(program::ProgramJobs(settings));
        window.m_bBatch = batch;
        auto view = harness_.Open(window);
        view.Type(res::IDC_SERIAL, serial);
        view.Type(res::IDC_PASSWORD, password);
        view.Type(res::IDC_STATUS, "what an earlier job showed\r\n");
        if (!notify) view.Click(res::IDC_NOTIFY);
        for (int id : kProgressControls) window.ShowItem(id, true);
        ASSERT_TRUE(view.Click(res::IDC_CHANGE_USER_INFO));
        status_ = view.Text(res::IDC_STATUS);
        progressVisible_ = std::any_of(std::begin(kProgressControls), std::end(kProgressControls),
                                       [&](int id) { return view.Visible(id); });
    }

    std::vector<int> ModalTemplates() const {
        std::vector<int> ids;
        for (const auto& run : harness_.ModalRuns()) ids.push_back(run.templateId);
        return ids;
    }
    std::vector<test::ReceivedRequest> UpdateRequests() const {
        std::vector<test::ReceivedRequest> found;
        for (const auto& r : server_.Requests())
            if (r.path == "/script/update.php") found.push_back(r);
        return found;
    }

    static constexpr int kProgressControls[] = {res::IDC_COUNTER_BAR, res::IDC_FILE_BAR,
                                                res::IDC_COUNTER_TEXT, res::IDC_FILE_TEXT};
    std::string status_;
    bool progressVisible_ = true;
};

TEST_F(ChangeUserInfoTest, MissingCredentialsStopBeforeConsentAndRequest) {
    for (auto [serial, password] : {std::pair{"", "pw"}, std::pair{"S1", ""}}) {
        const std::size_t boxes = harness_.MessageBoxes().size();
        Press(serial, password);
        EXPECT_EQ(Boxes(boxes), (BoxList{{Text(39), kMbOk}}));
    }
    EXPECT_EQ(ModalTemplates(), std::vector<int>{});
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(ChangeUserInfoTest, ConsentDeniedShows45AndSendsNothing) {
    Press();
    EXPECT_EQ(ModalTemplates(), std::vector<int>{res::IDD_CONSENT});
    EXPECT_EQ(Boxes(), (BoxList{{Text(45), kMbOk | kMbIconWarning}}));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_FALSE(progressVisible_);
}

TEST_F(ChangeUserInfoTest, LoginCarriesEncodedCredentialsAndNotifyButNeverBatch) {
    AcceptConsent();
    Answer({.body = "I0"});
    Press("S 1", "p&w=1", true, true);
    Press("S1", "pw", false, true);
    auto requests = UpdateRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body,
              "serial=S%201&pwd=p%26w%3D1&notify=1&clientversion=" ZEM_CLIENT_VERSION_TEXT);
    EXPECT_EQ(requests[1].body, "serial=S1&pwd=pw&clientversion=" ZEM_CLIENT_VERSION_TEXT);
    EXPECT_EQ(status_, Text(40));
    EXPECT_FALSE(progressVisible_);
}

TEST_F(ChangeUserInfoTest, AnswersWithoutRegistrationShowTheirMessage) {
    AcceptConsent();
    struct Case {
        std::string answer;
        std::string shown;
        unsigned flags;
    };
    const Case cases[] = {
        {"L", Text(42), kMbOk},  // one byte, whatever it is
        {"U", Text(42), kMbOk},
        {"Client Update: http://host/zem.exe", Text(70), kMbOk},
        {"Client Update: ftp://host/zem.exe", Text(42), kMbOk},
        {"CL", Text(42), kMbOk},
        {"I0", Text(49), kMbOk},
        {"X0", Text(42), kMbOk | kMbIconWarning},
    };
    for (const Case& c : cases) {
        Answer({.body = c.answer});
        const std::size_t boxes = harness_.MessageBoxes().size();
        Press();
        EXPECT_EQ(Boxes(boxes), (BoxList{{c.shown, c.flags}})) << c.answer;
    }
    for (int id : ModalTemplates()) EXPECT_EQ(id, res::IDD_CONSENT);
    EXPECT_EQ(harness_.ProgramStarts().size(), 0u);  // no self-update starts from here
}

TEST_F(ChangeUserInfoTest, TransferFailureShows41) {
    AcceptConsent();
    Answer({.body = "L0000", .cutAfter = 0});
    Press();
    EXPECT_EQ(Boxes(), (BoxList{{Text(41), kMbOk}}));
}

TEST_F(ChangeUserInfoTest, AcceptedCredentialsOpenTheFormOnTheCommandsSession) {
    AcceptConsent();
    FillRegistration();
    for (std::string answer : {std::string("L\0\0\0\1\0", 6), std::string("U0")}) {
        Answer({.body = answer, .headers = {{"Set-Cookie", "sid=7; Path=/"}}});
        const std::size_t boxes = harness_.MessageBoxes().size();
        server_.ClearRequests();
        Press();
        EXPECT_EQ(Boxes(boxes), (BoxList{{Text(46), kMbOk | kMbIconInformation}}));
        test::ReceivedRequest last = server_.LastRequest();
        EXPECT_EQ(last.path, "/script/register.php");
        EXPECT_EQ(last.Header("Cookie"), "sid=7");  // the login's session
    }
    EXPECT_EQ(ModalTemplates(), (std::vector<int>{res::IDD_CONSENT, res::IDD_REGISTRATION,
                                                  res::IDD_CONSENT, res::IDD_REGISTRATION}));
}

TEST_F(ChangeUserInfoTest, RegistrationEndsWith44Or47WhenNotDone) {
    AcceptConsent();
    Answer({.body = "U0"});
    FillRegistration();
    server_.Route("/script/register.php", test::Reply{.body = " Done\r\n"});
    Press();
    EXPECT_EQ(Boxes(), (BoxList{{Text(44), kMbOk | kMbIconWarning}}));

    harness_.OnModal(res::IDD_REGISTRATION, [](ModalDialog& d) { d.Click(kIdCancel); });
    Press();
    EXPECT_EQ(Boxes(1), (BoxList{{Text(47), kMbOk | kMbIconError}}));
}

TEST_F(ChangeUserInfoTest, UnconfirmedRegistrationAsksFirst) {
    AcceptConsent();
    FillRegistration();
    Answer({.body = "P0"});
    harness_.AnswerMessageBox(kIdNo);
    Press();
    EXPECT_EQ(Boxes(), (BoxList{{Text(43), kMbYesNo | kMbIconQuestion}}));
    EXPECT_EQ(ModalTemplates(), std::vector<int>{res::IDD_CONSENT});

    harness_.AnswerMessageBox(kIdYes);
    Press();
    EXPECT_EQ(Boxes(1), (BoxList{{Text(43), kMbYesNo | kMbIconQuestion},
                                 {Text(46), kMbOk | kMbIconInformation}}));
    EXPECT_EQ(ModalTemplates().back(), res::IDD_REGISTRATION);
}

}  // namespace
}  // namespace zem::account
