// The harness really starting a program once the test allows it: a shell script here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/process.h"
#include "platform/ui/headless/headless_ui.h"
#include "tests/support/sandbox.h"

namespace zem::platform::headless {
namespace {

TEST(HeadlessUiPosixTest, AnAllowedStartRunsTheProgramInTheWorkingDirectory) {
    test::CardSandbox card;
    Harness harness;
    // A helper in the working directory; a bare name is never looked up on the search path.
    card.Write("helper.sh", "#!/bin/sh\necho \"$@\" > started.txt\n");
    std::filesystem::permissions(card.Root() / "helper.sh", std::filesystem::perms::owner_all);
    harness.EnableProgramStart(true);
    EXPECT_TRUE(StartProgram("helper.sh", {"/e"}));
    EXPECT_EQ(std::optional<int>(0), harness.WaitForProgram(0, std::chrono::seconds(10)));
    EXPECT_EQ("/e\n", card.Read("started.txt"));
    EXPECT_FALSE(StartProgram("missing.sh", {}));
    EXPECT_EQ(std::vector<std::string>({"/e"}), harness.ProgramStarts()[0].arguments);
}

}  // namespace
}  // namespace zem::platform::headless
