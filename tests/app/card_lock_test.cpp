// One program per card: the lock is named by the card's folder however it is spelt, a second
// holder is refused until the first lets go, and a second program says so and ends.
#include "app/card_lock.h"

#include <gtest/gtest.h>

#include "app/exit_codes.h"
#include "app/plovik_app.h"
#include "platform/system.h"
#include "tests/app/main_window_fixture.h"

namespace zem::app::test {
namespace {

TEST(CardLockTest, OneNamePerFolderHoweverItIsSpelt) {
    EXPECT_EQ(CardLockName("E:\\"), CardLockName("e:"));
    EXPECT_EQ(CardLockName("E:\\Cards\\Tool"), CardLockName("e:/cards/TOOL/"));
    EXPECT_NE(CardLockName("E:\\"), CardLockName("F:\\"));
    EXPECT_TRUE(CardLockName("/media/card").starts_with("zem-card-"));
}

TEST(CardLockTest, ASecondHolderWaitsForTheFirst) {
    const std::string name = CardLockName(platform::CurrentDirectory() + "/lock-test");
    auto first = platform::TryLockInstance(name);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, platform::TryLockInstance(name));
    first.reset();
    EXPECT_NE(nullptr, platform::TryLockInstance(name));
}

TEST_F(MainWindowTest, ASecondProgramOnTheCardSaysSoAndEnds) {
    const auto held = LockCard(false);
    ASSERT_NE(nullptr, held);
    CPlovikApp app(Jobs(), AppSettings());
    EXPECT_FALSE(app.InitInstance({"/b"}));
    EXPECT_EQ(static_cast<int>(kExitAlreadyRunning), app.ExitCode());
    EXPECT_TRUE(harness_.ModalRuns().empty());  // no window
    ASSERT_EQ(1u, harness_.MessageBoxes().size());
    EXPECT_EQ(harness_.MessageBoxes()[0].text.rfind("zem.exe is already running", 0), 0u);
}

}  // namespace
}  // namespace zem::app::test
