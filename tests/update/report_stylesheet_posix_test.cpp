// The stylesheet walk meets a folder link (which Wine cannot make).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/sandbox.h"
#include "update/report_stylesheet.h"

namespace zem::update {
namespace {

namespace fs = std::filesystem;

TEST(ReportStylesheetPosixTest, FolderLinkLoopEndsTheWalk) {
    zem::test::CardSandbox card;
    card.Write("Reports/table.css", "new");
    card.Write("Reports/Car/table.css", "old");
    fs::create_directory_symlink(".", card.Root() / "Reports/Car/again");

    InstallReportStylesheet();

    EXPECT_EQ(card.Read("Reports/Car/table.css"), "new");
    EXPECT_EQ(card.Read("Reports/table.css"), "new");
    EXPECT_EQ(card.Read("AppData/KZD/Reports/table.css"), "new");
}

}  // namespace
}  // namespace zem::update
