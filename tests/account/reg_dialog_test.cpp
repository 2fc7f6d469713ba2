#include "account/reg_dialog.h"

#include <gtest/gtest.h>

#include "app/message_catalog.h"
#include "net/http_session.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"

namespace zem::account {
namespace {

using namespace platform;  // dialog results and message-box flags
using test::BoxList;

// What the user types, by edit.
const std::pair<int, const char*> kEntries[] = {
    {res::IDC_REG_NAME, "abc"}, {res::IDC_REG_COMPANY, "Co"},  {res::IDC_REG_DISTRIBUTOR, "D"},
    {res::IDC_REG_ZIP, "123"},  {res::IDC_REG_ADDRESS1, "A1"}, {res::IDC_REG_ADDRESS2, "A2"},
    {res::IDC_REG_PHONE, "1"},  {res::IDC_REG_FAX, "2"},       {res::IDC_REG_EMAIL, "a@b"},
};
const char kEntriesBody[] =
    "name=61626300&company=436F00&distributor=4400&zip=31323300&address1=413100"
    "&address2=413200&phone=3100&fax=3200&email=61406200";

class RegDialogTest : public test::AccountDialogTest {
  protected:
    RegDialogTest() { server_.Route("/script/register.php", test::Reply{.body = " Done"}); }

    void FillAll(platform::headless::ModalDialog& view, int except = 0) {
        for (auto [id, text] : kEntries) {
            if (id != except) {
                ASSERT_TRUE(view.Type(id, text)) << id;
            }
        }
    }

    net::HttpSession session_{sessions_};
    RegistrationOutcome outcome_ = 0;
};

TEST_F(RegDialogTest, OpensEmptyWithCatalogCaptionsAndTheFieldLimits) {
    CRegDialog dialog;
    auto view = harness_.Open(dialog);
    EXPECT_EQ(view.Title(), app::GetMessageText(11));
    const std::pair<int, app::MessageId> captions[] = {
        {kIdOk, 12},
        {kIdCancel, 13},
        {res::IDC_REG_NAME_LABEL, 14},
        {res::IDC_REG_COMPANY_LABEL, 15},
        {res::IDC_STATIC, 16},
        {res::IDC_REG_ADDRESS_LABEL, 17},
        {res::IDC_REG_PHONE_LABEL, 18},
        {res::IDC_REG_FAX_LABEL, 19},
        {res::IDC_REG_EMAIL_LABEL, 20},
        {res::IDC_REG_DISTRIBUTOR_LABEL, 21},
    };
    for (auto [id, message] : captions)
        EXPECT_EQ(view.Text(id), app::GetMessageText(message)) << id;
    const std::pair<int, int> limits[] = {
        {res::IDC_REG_NAME, 32},  {res::IDC_REG_COMPANY, 32},  {res::IDC_REG_DISTRIBUTOR, 32},
        {res::IDC_REG_ZIP, 7},    {res::IDC_REG_ADDRESS1, 32}, {res::IDC_REG_ADDRESS2, 32},
        {res::IDC_REG_PHONE, 20}, {res::IDC_REG_FAX, 20},      {res::IDC_REG_EMAIL, 255},
    };
    for (auto [id, limit] : limits) {
        EXPECT_EQ(view.Limit(id), limit) << id;
        EXPECT_EQ(view.Text(id), "") << id;
    }
    // Typing starts in the first field, not on OK (the template's first tab stop).
    EXPECT_EQ(view.Focus(), res::IDC_REG_NAME);
}

TEST_F(RegDialogTest, ACompleteFormIsPostedOnTheBorrowedSessionAndEndsWithOk) {
    // The borrowed session carries the cookie the service set at login.
    server_.Route("/login",
                  test::Reply{.body = "L", .headers = {{"Set-Cookie", "sid=42; Path=/"}}});
    session_.SetUrl(server_.Url("/login"));
    ASSERT_EQ(session_.Perform(), 0);

    CRegDialog dialog;
    dialog.SetSession(&session_);
    dialog.SetOutcome(&outcome_);
    outcome_ = 99;
    auto view = harness_.Open(dialog);
    FillAll(view);
    ASSERT_TRUE(view.Click(kIdOk));

    EXPECT_EQ(view.Result(), kIdOk);
    EXPECT_EQ(outcome_, kRegistrationDone);
    EXPECT_EQ(Boxes(), BoxList{});
    test::ReceivedRequest request = server_.LastRequest();
    EXPECT_EQ(request.path, "/script/register.php");
    EXPECT_EQ(request.body, std::string(kEntriesBody) + "&lang=en");
    EXPECT_EQ(request.Header("Cookie"), "sid=42");
}

TEST_F(RegDialogTest, JapaneseInterfaceSendsNoLangAndTheFieldsAsUtf8) {
    app::SetUiLanguageIdForTesting(0x0411);
    CRegDialog dialog;
    dialog.SetSession(&session_);
    dialog.SetOutcome(&outcome_);
    auto view = harness_.Open(dialog);
    FillAll(view);
    view.Type(res::IDC_REG_NAME, "山田");
    view.Click(kIdOk);
    EXPECT_EQ(server_.LastRequest().body.substr(0, 20), "name=E5B1B1E794B000&");
    EXPECT_TRUE(server_.LastRequest().body.ends_with("&email=61406200"));
}

TEST_F(RegDialogTest, EachEmptyRequiredFieldBlocksWithMessage69) {
    for (auto [empty, text] : kEntries) {
        if (empty == res::IDC_REG_ZIP) continue;
        CRegDialog dialog;
        dialog.SetSession(&session_);
        dialog.SetOutcome(&outcome_);
        outcome_ = 7;
        const std::size_t boxes = harness_.MessageBoxes().size();
        auto view = harness_.Open(dialog);
        FillAll(view, empty);
        view.Type(res::IDC_REG_ZIP, "");
        ASSERT_TRUE(view.Click(kIdOk));
        EXPECT_FALSE(view.Ended()) << empty;
        EXPECT_EQ(Boxes(boxes), (BoxList{{app::GetMessageText(69), kMbOk}})) << empty;
        EXPECT_EQ(outcome_, 7) << empty;
    }
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(RegDialogTest, BlanksCountAsFilledAndThePostalCodeMayBeEmpty) {
    CRegDialog dialog;
    dialog.SetSession(&session_);
    dialog.SetOutcome(&outcome_);
    auto view = harness_.Open(dialog);
    FillAll(view, res::IDC_REG_ZIP);
    view.Type(res::IDC_REG_FAX, " ");
    view.Click(kIdOk);
    EXPECT_EQ(view.Result(), kIdOk);
    const std::string body = server_.LastRequest().body;
    EXPECT_NE(body.find("&zip=00&"), std::string::npos);
    EXPECT_NE(body.find("&fax=2000&"), std::string::npos);
}

TEST_F(RegDialogTest, AFailedSendingStillEndsWithOkAndRecordsTheOutcome) {
    server_.Route("/script/register.php", test::Reply{.body = "xDone"});
    CRegDialog dialog;
    dialog.SetSession(&session_);
    dialog.SetOutcome(&outcome_);
    auto view = harness_.Open(dialog);
    FillAll(view);
    view.Click(kIdOk);
    EXPECT_EQ(view.Result(), kIdOk);
    EXPECT_EQ(outcome_, kRegistrationWrongAnswer);
    EXPECT_EQ(Boxes(), BoxList{});
}

TEST_F(RegDialogTest, WithoutSessionOrOutcomeNothingIsSent) {
    for (bool withSession : {false, true}) {
        CRegDialog dialog;
        if (withSession)
            dialog.SetSession(&session_);
        else
            dialog.SetOutcome(&outcome_);
        outcome_ = 5;
        auto view = harness_.Open(dialog);
        FillAll(view);
        view.Click(kIdOk);
        EXPECT_EQ(view.Result(), kIdOk);
        EXPECT_EQ(outcome_, 5);
    }
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(RegDialogTest, CancelSendsNothing) {
    CRegDialog dialog;
    dialog.SetSession(&session_);
    dialog.SetOutcome(&outcome_);
    auto view = harness_.Open(dialog);
    FillAll(view);
    view.PressEscape();
    EXPECT_EQ(view.Result(), kIdCancel);
    EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
}  // namespace zem::account
