// The stylesheet walk and folder links (which Wine cannot make).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/sandbox.h"
#include "update/card_files/report_stylesheet.h"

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

TEST(ReportStylesheetPosixTest, NothingIsWrittenThroughAFolderLink) {
    struct Case {
        const char* what;
        const char* linked;  // card folder made a link to a folder off the card
    };
    const Case cases[] = {
        {"a report folder", "Reports/Car"},
        {"the report folder itself", "Reports"},
        {"the viewer's top folder", "AppData"},
        {"the viewer's report folder", "AppData/KZD/Reports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zem::test::CardSandbox outside;
        outside.Write("table.css", "off the card");
        zem::test::CardSandbox card;
        card.Write("Reports/table.css", "new");
        card.Write("Reports/Truck/table.css", "old");
        fs::path link = card.Root() / c.linked;
        fs::create_directories(link.parent_path());
        fs::remove_all(link);
        fs::create_directory_symlink(outside.Root(), link);

        InstallReportStylesheet();

        EXPECT_EQ(outside.Read("table.css"), "off the card");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.Root()), {}), 1);
        EXPECT_EQ(fs::current_path(), card.Root());
    }
}

}  // namespace
}  // namespace zem::update
