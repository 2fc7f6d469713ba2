// The consent dialog on POSIX: the language read from LANGUAGE at each view, and private
// folder candidates ($XDG_RUNTIME_DIR, an own folder in $TMPDIR) that are open or links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "account/agree_dialog.h"
#include "app/message_catalog.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"
#include "tests/support/sandbox.h"
#include "zem_build_settings.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;
using namespace platform;  // dialog results and message-box flags
using test::BoxList;
using AgreeDialogPosixTest = test::AccountDialogTest;

TEST_F(AgreeDialogPosixTest, TheLanguageIsAskedAgainAtEachClick) {
    ServePolicy("en", {.body = test::kPolicyPage}, {.body = "en logo"});
    ServePolicy("jp", {.body = test::kPolicyPage}, {.body = "jp logo"});
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "qv-logo" / "qv-logo_QV_0.6.png"), "en logo");
    env_.Set("LANGUAGE", "ja_JP");
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_EQ(zem::test::ReadWholeFile(PolicyDir() / "qv-logo" / "qv-logo_QV_0.6.png"), "jp logo");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].path, "/priv-policy/usr-reg/jp/");
    EXPECT_EQ(requests[3].path, "/priv-policy/usr-reg/jp/qv-logo/qv-logo_QV_0.6.png");
}

TEST_F(AgreeDialogPosixTest, ARuntimeFolderThatIsNotPrivateIsPassedOver) {
    ServePolicy();
    fs::path tmp = card_.Root() / "tmp";
    fs::create_directory(tmp);
    env_.Set("TMPDIR", tmp.string());
    ::chmod(runtime_.c_str(), 0755);  // as left by another user's session
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_TRUE(view.Enabled(kIdOk));
    EXPECT_EQ(Boxes(), BoxList{});
    fs::path own =
        tmp / ("zem-" + std::to_string(::geteuid())) / ("ORVANTEK_ZEM_" ZEM_PROGRAM_VERSION);
    EXPECT_EQ(zem::test::ReadWholeFile(own / "privacy_policy.html"), test::kPolicyPage);
    EXPECT_TRUE(fs::is_empty(runtime_));
}

TEST_F(AgreeDialogPosixTest, WithoutAnyPrivateFolderTheUserIsToldAndNothingIsWritten) {
    ServePolicy();
    fs::path elsewhere = card_.Root() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, card_.Root() / "link");
    env_.Set("XDG_RUNTIME_DIR", (card_.Root() / "link").string());
    fs::path tmp = card_.Root() / "tmp";
    fs::create_directory(tmp);
    env_.Set("TMPDIR", tmp.string());
    fs::create_directory_symlink(elsewhere, tmp / ("zem-" + std::to_string(::geteuid())));
    CAgreeDialog dialog(sessions_);
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_FALSE(view.Enabled(kIdOk));
    EXPECT_EQ(Boxes(), (BoxList{{app::GetMessageText(77), kMbOk | kMbIconError}}));
    EXPECT_EQ(harness_.ShellOpens().size(), 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace zem::account
