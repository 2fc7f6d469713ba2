// The interface language on POSIX comes from the locale variables, read once.
#include <gtest/gtest.h>

#include <string>

#include "app/message_catalog.h"
#include "tests/support/environment.h"

namespace zem::app {
namespace {

constexpr std::uint16_t kJapanese = 0x0411;

class MessageCatalogPosixTest : public ::testing::Test {
  protected:
    void TearDown() override { SetUiLanguageIdForTesting(0); }
};

TEST_F(MessageCatalogPosixTest, LanguageIsReadFromTheUserOnceOnly) {
    zem::test::ScopedEnvironment env;
    env.Set("LANGUAGE", "ja_JP.UTF-8");
    SetUiLanguageIdForTesting(0);
    EXPECT_EQ(kJapanese, UiLanguageId());
    env.Set("LANGUAGE", "en_US.UTF-8");
    EXPECT_EQ(kJapanese, UiLanguageId());
    EXPECT_EQ(std::string("終了(&X)"), GetMessageText(2));
}

}  // namespace
}  // namespace zem::app
