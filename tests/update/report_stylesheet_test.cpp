#include "update/card_files/report_stylesheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/files.h"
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

// Each failed copy is returned with its path; it keeps its old bytes, no temporary stays, and
// the other copies are still refreshed.
TEST(ReportStylesheetTest, AFailedCopyIsReportedAndKeepsItsOldBytes) {
    struct Case {
        const char* what;
        platform::FileOp op;
        const char* failing;  // the file whose operation fails, below the card
        const char* copy;     // the copy that keeps its old bytes
    };
    const Case cases[] = {
        {"viewer copy not renamed", platform::FileOp::Rename, "AppData/KZD/Reports/table.css.tmp",
         "AppData/KZD/Reports/table.css"},
        {"report copy not written", platform::FileOp::Write, "Reports/Car/table.css.tmp",
         "Reports/Car/table.css"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zem::test::CardSandbox card;
        card.Write("Reports/table.css", "new");
        card.Write("Reports/Car/table.css", "old");
        card.Write("Reports/Van/table.css", "old");
        card.Write("AppData/KZD/Reports/table.css", "old");
        platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
            return op == c.op && path.ends_with(platform::NativePath(c.failing));
        });

        const std::vector<StylesheetFault> faults = InstallReportStylesheet();
        platform::SetFileFaultHook(nullptr);

        ASSERT_EQ(faults.size(), 1u);
        EXPECT_TRUE(platform::NativePath(faults[0].path).ends_with(platform::NativePath(c.copy)))
            << faults[0].path;
        EXPECT_NE(faults[0].error, 0);
        std::map<std::string, std::string> expected = {
            {"Reports/table.css", "new"},
            {"Reports/Car/table.css", "new"},
            {"Reports/Van/table.css", "new"},
            {"AppData/KZD/Reports/table.css", "new"},
        };
        expected[c.copy] = "old";
        EXPECT_EQ(CardFiles(card), expected);
        EXPECT_FALSE(card.Exists(c.failing));
    }
}

// Windows refuses to replace a file while it is open; a reader that lets go soon is waited for.
TEST(ReportStylesheetTest, ACopyHeldOpenForAMomentIsStillReplaced) {
    zem::test::CardSandbox card;
    card.Write("Reports/table.css", "new");
    const fs::path viewerCopy = card.Write("AppData/KZD/Reports/table.css", "old");
    auto reader = std::make_unique<std::ifstream>(viewerCopy);
    ASSERT_TRUE(reader->is_open());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        reader.reset();
    });

    const std::vector<StylesheetFault> faults = InstallReportStylesheet();
    release.join();

    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(card.Read("AppData/KZD/Reports/table.css"), "new");
}

}  // namespace
}  // namespace zem::update
