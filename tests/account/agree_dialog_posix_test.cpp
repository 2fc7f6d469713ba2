// The consent dialog when the private folder that POSIX names in $XDG_RUNTIME_DIR is a link.
#include <gtest/gtest.h>

#include <filesystem>

#include "account/agree_dialog.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"

namespace zem::account {
namespace {

namespace fs = std::filesystem;
using namespace platform;  // dialog results and message-box flags
using test::BoxList;
using AgreeDialogPosixTest = test::AccountDialogTest;

TEST_F(AgreeDialogPosixTest, ALinkedTemporaryFolderIsRefusedAndNothingIsWritten) {
    ServePolicy();
    fs::path elsewhere = card_.Root() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, card_.Root() / "link");
    env_.Set("XDG_RUNTIME_DIR", (card_.Root() / "link").string());
    CAgreeDialog dialog;
    auto view = harness_.Open(dialog);
    view.Click(res::IDC_VIEW_POLICY);
    EXPECT_FALSE(view.Enabled(kIdOk));
    EXPECT_EQ(Boxes(), BoxList{});
    EXPECT_EQ(harness_.ShellOpens().size(), 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace zem::account
