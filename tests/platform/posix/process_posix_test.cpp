#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

TEST(StartProgramTest, StartsTheCardFileWithItsArgumentsInTheWorkingDirectory) {
    test::CardSandbox card;
    card.Write("Support/updater/child.sh",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp\npwd > cwd.tmp\n"
               "mv args.tmp args.txt\nmv cwd.tmp cwd.txt\n");
    ASSERT_TRUE(SetExecutable("Support\\updater\\child.sh"));

    EXPECT_TRUE(StartProgram("Support\\updater\\child.sh", {"/e", "two words"}));
    ASSERT_TRUE(test::WaitFor([&] { return card.Exists("args.txt") && card.Exists("cwd.txt"); }));
    EXPECT_EQ("/e\ntwo words\n", card.Read("args.txt"));
    EXPECT_EQ(card.Root().string() + "\n", card.Read("cwd.txt"));
}

// A bare name means the file in the working directory; the search path is never used.
TEST(StartProgramTest, RefusesNamesThatAreNoFileInTheWorkingDirectory) {
    test::CardSandbox card;
    EXPECT_FALSE(StartProgram("sh", {"-c", "touch ran"}));
    EXPECT_FALSE(StartProgram("missing.exe", {}));
    EXPECT_FALSE(StartProgram("Support", {}));  // a folder
    card.Write("Support/readme.txt", "");
    EXPECT_FALSE(card.Exists("ran"));
}

}  // namespace
}  // namespace zem::platform
