#include "update/card_files/report_stylesheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/sandbox.h"

namespace zem::update {
namespace {

namespace fs = std::filesystem;

// Every regular file below the card's root with its content, by '/'-relative path.
std::map<std::string, std::string> CardFiles(const zem::test::CardSandbox& card) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(card.Root())) {
        if (!entry.is_regular_file()) continue;
        std::string relative = fs::relative(entry.path(), card.Root()).generic_string();
        files[relative] = card.Read(relative);
    }
    return files;
}

TEST(ReportStylesheetTest, RefreshesExistingCopiesOnly) {
    zem::test::CardSandbox card;
    card.Write("Reports/table.css", "new");
    card.Write("Reports/notes.txt", "notes");
    card.Write("Reports/Car/table.css", "old car");
    card.Write("Reports/Car/report.html", "car report");
    card.Write("Reports/Truck/2019/table.css", "old 2019");
    card.Write("Reports/Truck/readme.txt", "no stylesheet here");
    card.Write("Reports/Bike/report.html", "bike report");
    card.Write("Reports/Van/Table.css", "other case");
    card.Write("table.css", "card root copy");

    InstallReportStylesheet();

    const std::map<std::string, std::string> expected = {
        {"Reports/table.css", "new"},
        {"Reports/notes.txt", "notes"},
        {"Reports/Car/table.css", "new"},
        {"Reports/Car/report.html", "car report"},
        {"Reports/Truck/2019/table.css", "new"},
        {"Reports/Truck/readme.txt", "no stylesheet here"},
        {"Reports/Bike/report.html", "bike report"},
        {"Reports/Van/Table.css", "other case"},
        {"table.css", "card root copy"},
        {"AppData/KZD/Reports/table.css", "new"},
    };
    EXPECT_EQ(CardFiles(card), expected);
    EXPECT_EQ(fs::current_path(), card.Root());
}

TEST(ReportStylesheetTest, ViewerCopyIsWrittenOverAnOldOne) {
    zem::test::CardSandbox card;
    card.Write("Reports/table.css", "new");
    card.Write("AppData/KZD/Reports/table.css", "old viewer");

    InstallReportStylesheet(card.Root().string());

    const std::map<std::string, std::string> expected = {
        {"Reports/table.css", "new"},
        {"AppData/KZD/Reports/table.css", "new"},
    };
    EXPECT_EQ(CardFiles(card), expected);
}

TEST(ReportStylesheetTest, WithoutReportsOnlyTheViewerFoldersAppear) {
    zem::test::CardSandbox card;
    card.Write("AppData/other.txt", "kept");

    InstallReportStylesheet();

    EXPECT_TRUE(fs::is_directory(card.Root() / "AppData/KZD/Reports"));
    EXPECT_FALSE(card.Exists("Reports"));
    const std::map<std::string, std::string> expected = {{"AppData/other.txt", "kept"}};
    EXPECT_EQ(CardFiles(card), expected);
}

}  // namespace
}  // namespace zem::update
