#include "account/agree_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "account/policy_store.h"
#include "app/message_catalog.h"
#include "platform/files.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"
#include "tests/account/silent_page_server.h"
#include "tests/support/sandbox.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;
using namespace platform;  // dialog results and message-box flags
using test::BoxList;

class AgreeDialogTest : public test::AccountDialogTest {
  protected:
    std::string StoredPage() const { return (PolicyDir() / "privacy_policy.html").string(); }
    fs::path StoredLogo() const { return PolicyDir() / "qv-logo" / "qv-logo_QV_0.6.png"; }
};

TEST_F(AgreeDialogTest, OpensWithItsTextsAndAcceptDisabled) {
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    EXPECT_EQ(view.Title(), app::GetMessageText(72));
    EXPECT_EQ(view.Text(res::IDC_POLICY_TEXT), app::GetMessageText(76));
    EXPECT_EQ(view.Text(kIdOk), app::GetMessageText(73));
    EXPECT_EQ(view.Text(res::IDC_VIEW_POLICY), app::GetMessageText(74));
    EXPECT_EQ(view.Text(kIdCancel), app::GetMessageText(75));
    EXPECT_FALSE(view.Enabled(kIdOk));
    EXPECT_FALSE(view.Click(kIdOk));  // nor does Enter reach it
    EXPECT_FALSE(view.Ended());
}

TEST_F(AgreeDialogTest, ViewStoresBothCopiesOpensThePageAndEnablesAccept) {
    ServePolicy();
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    ASSERT_TRUE(view.Click(res::IDC_VIEW_POLICY));

    EXPECT_TRUE(view.Enabled(kIdOk));
    EXPECT_EQ(Boxes(), BoxList{});
    EXPECT_EQ(zem::test::ReadWholeFile(StoredPage()), test::kPolicyPage);
    EXPECT_EQ(zem::test::ReadWholeFile(StoredLogo()), test::kLogo);
    ASSERT_EQ(harness_.ShellOpens().size(), 1u);
    EXPECT_EQ(NativePath(harness_.ShellOpens()[0].target), StoredPage());
    EXPECT_EQ(NativePath(PolicyFolder), NativePath(test::Utf8(PolicyDir()) + "/"));
}

TEST_F(AgreeDialogTest, ThePageOfTheUsersLanguageIsFetched) {
    ServePolicy("en", {.body = test::kPolicyPage}, {.body = "en logo"});
    ServePolicy("jp", {.body = test::kPolicyPage}, {.body = "jp logo"});
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(zem::test::ReadWholeFile(StoredLogo()), test::UserPolicyLanguage() + " logo");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, test::UserPolicyPath());
}

TEST_F(AgreeDialogTest, FailuresShowTheirMessageAndLeaveAcceptDisabled) {
    const std::string cannotConnect = app::GetMessageText(41);
    const std::string notPolicy = app::GetMessageText(77);
    const std::string notFound = app::GetMessageText(78);
    struct Case {
        const char* what;
        test::Reply page;
        test::Reply logo;
        std::string shown;  // empty: no message at all
    };
    const Case cases[] = {
        {"page without the marker", {.body = "<html>policy</html>"}, {.body = "L"}, notPolicy},
        {"not found", {.status = 404, .body = "gone"}, {.body = "L"}, notFound},
        {"server error", {.status = 500, .body = "oops"}, {.body = "L"}, "HTTP Status Code: 500"},
        {"redirect not followed",
         {.status = 302, .headers = {{"Location", "/x"}}},
         {.body = "L"},
         "HTTP Status Code: 302"},
        {"both transfers fail",
         {.body = test::kPolicyPage, .cutAfter = 3},
         {.body = "LOGO", .cutAfter = 1},
         cannotConnect},
        {"empty logo", {.body = test::kPolicyPage}, {.body = ""}, ""},
        {"logo transfer fails", {.body = test::kPolicyPage}, {.body = "LOGO", .cutAfter = 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t boxes = harness_.MessageBoxes().size();
        ServePolicy(test::UserPolicyLanguage(), c.page, c.logo);
        CAgreeDialog dialog(sessions_);
        auto view = harness_.Open(dialog);
        ASSERT_TRUE(view.Click(res::IDC_VIEW_POLICY));
        EXPECT_FALSE(view.Enabled(kIdOk));
        if (c.shown.empty())
            EXPECT_EQ(Boxes(boxes), BoxList{});
        else
            EXPECT_EQ(Boxes(boxes), (BoxList{{c.shown, kMbOk | kMbIconError}}));
        EXPECT_EQ(harness_.ShellOpens().size(), 0u);
        EXPECT_EQ(PolicyFolder, "");
    }
}

TEST_F(AgreeDialogTest, APageWithoutTheMarkerIsStoredButNotOpened) {
    ServePolicy(test::UserPolicyLanguage(), {.body = "<html>a look-alike</html>"},
                {.body = test::kLogo});
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(zem::test::ReadWholeFile(StoredPage()), "<html>a look-alike</html>");
    EXPECT_EQ(zem::test::ReadWholeFile(StoredLogo()), test::kLogo);
    EXPECT_EQ(harness_.ShellOpens().size(), 0u);
}

TEST_F(AgreeDialogTest, PageWithoutAnyAnswerButLogoFineShowsStatusZero) {
    test::SilentPageServer site("L");
    sessions_.siteBaseUrl = site.BaseUrl();
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    ASSERT_TRUE(view.Click(res::IDC_VIEW_POLICY));
    EXPECT_EQ(Boxes(), (BoxList{{"HTTP Status Code: 0", kMbOk | kMbIconError}}));
    EXPECT_FALSE(view.Enabled(kIdOk));
}

TEST_F(AgreeDialogTest, PageTheShellCannotOpenShowsMessage77) {
    ServePolicy();
    harness_.SetShellOpenResult(false);
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(Boxes(), (BoxList{{app::GetMessageText(77), kMbOk | kMbIconError}}));
    EXPECT_FALSE(view.Enabled(kIdOk));
    EXPECT_EQ(PolicyFolder, "");
}

TEST_F(AgreeDialogTest, AcceptDeletesTheCopyAndEndsWithOk) {
    ServePolicy();
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    ASSERT_TRUE(fs::exists(StoredLogo()));
    ASSERT_TRUE(view.Click(kIdOk));
    EXPECT_TRUE(view.Ended());
    EXPECT_EQ(view.Result(), kIdOk);
    EXPECT_FALSE(fs::exists(PolicyDir()));
}

TEST_F(AgreeDialogTest, DenyLeavesTheCopyAndASecondDialogStartsDisabled) {
    ServePolicy();
    {
        CAgreeDialog dialog(sessions_);
        auto view = harness_.Open(dialog);
        view.Click(res::IDC_VIEW_POLICY);
        ASSERT_TRUE(view.Enabled(kIdOk));
        ASSERT_TRUE(view.Click(kIdCancel));
        EXPECT_EQ(view.Result(), kIdCancel);
    }
    EXPECT_EQ(zem::test::ReadWholeFile(StoredPage()), test::kPolicyPage);
    EXPECT_TRUE(fs::exists(StoredLogo()));

    CAgreeDialog second(sessions_);
    auto view = harness_.Open(second);
    EXPECT_FALSE(view.Enabled(kIdOk));
    EXPECT_NE(PolicyFolder, "");  // still names the earlier copy
    view.PressEscape();
    EXPECT_EQ(view.Result(), kIdCancel);
}

TEST_F(AgreeDialogTest, AFailingViewAfterASuccessfulOneKeepsAcceptEnabled) {
    ServePolicy();
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    ServePolicy(test::UserPolicyLanguage(), {.status = 404}, {.body = "L"});
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(Boxes(), (BoxList{{app::GetMessageText(78), kMbOk | kMbIconError}}));
    EXPECT_TRUE(view.Enabled(kIdOk));
}

}  // namespace
}  // namespace zem::account
