// The interface language on Windows is the user's UI language. Under Wine it follows the
// locale Wine was started in, which scripts/test-windows sets to Japanese and to English.
#include <gtest/gtest.h>

#include <string>

#include "app/message_catalog.h"
#include "platform/system.h"
#include "tests/support/environment.h"

namespace zem::app {
namespace {

class MessageCatalogWin32Test : public ::testing::Test {
  protected:
    void TearDown() override { SetUiLanguageIdForTesting(0); }
};

TEST_F(MessageCatalogWin32Test, LanguageIsTheUsersUiLanguage) {
    SetUiLanguageIdForTesting(0);
    EXPECT_EQ(platform::UserUiLanguageId(), UiLanguageId());
}

TEST_F(MessageCatalogWin32Test, WineLocaleChoosesTheTable) {
    const std::string locale = zem::test::EnvironmentOf("LANG").value_or("");
    if (locale.empty()) GTEST_SKIP() << "not under Wine with a LANG";
    const bool japanese = locale.rfind("ja_JP", 0) == 0;
    SetUiLanguageIdForTesting(0);
    EXPECT_EQ(japanese ? 0x0411 : 0x0409, UiLanguageId()) << locale;
    EXPECT_EQ(std::string(japanese ? "終了(&X)" : "E&xit"), GetMessageText(2)) << locale;
}

}  // namespace
}  // namespace zem::app
