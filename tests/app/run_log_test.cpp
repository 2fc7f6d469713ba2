// The run log's entry and its bound: whole runs go, oldest first.
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <string>

namespace zem::app {
namespace {

TEST(RunLogTest, AnEntryHoldsTheRunWithUnixLineEnds) {
    const std::string entry = FormatRunRecord({.mode = "batch",
                                               .service = "http://127.0.0.1:9",
                                               .statusText = "Connecting to server... OK\r\n\r\n",
                                               .notes = "request manifest.php: HTTP 404\n",
                                               .exitCode = 1},
                                              "2027-01-03T10:00:00Z");
    EXPECT_TRUE(entry.starts_with("=== zem run 2027-01-03T10:00:00Z ")) << entry;
    EXPECT_NE(entry.find(" batch\nservice: "), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nservice: http://127.0.0.1:9\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(
                  "\nConnecting to server... OK\n\nrequest manifest.php: HTTP 404\nexit code: 1\n"),
              std::string::npos)
        << entry;
    EXPECT_EQ(entry.find('\r'), std::string::npos);
}

// CRs before a line feed go however many there are; a CR that ends no line stays.
TEST(RunLogTest, OnlyTheCrsBeforeALineFeedGo) {
    struct Case {
        const char* status;
        const char* expected;  // what follows "service: ...\n"
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\nexit code: 0\n"},
        {"a\r\r\nb", "a\nb\nexit code: 0\n"},
        {"a\rb\r", "a\rb\r\nexit code: 0\n"},
        {"\n\r\n\r", "\n\n\r\nexit code: 0\n"},
    };
    for (const Case& c : cases) {
        const std::string entry = FormatRunRecord(
            {.mode = "batch", .service = "s", .statusText = c.status, .notes = "", .exitCode = 0},
            "t");
        EXPECT_TRUE(entry.ends_with(std::string("\nservice: s\n") + c.expected))
            << testing::PrintToString(entry);
    }
}

TEST(RunLogTest, TheOldestWholeRunsGoToKeepTheBound) {
    const std::string run1 = std::string(kRunHeader) + "1\n" + std::string(40, 'a') + "\n";
    const std::string run2 = std::string(kRunHeader) + "2\n" + std::string(40, 'b') + "\n";
    const std::string run3 = std::string(kRunHeader) + "3\n" + std::string(40, 'c') + "\n";
    struct Case {
        const char* what;
        std::string log;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"room for all", run1 + run2, 1000, run1 + run2 + run3},
        {"the oldest goes", run1 + run2, run2.size() + run3.size(), run2 + run3},
        {"both go", run1 + run2, run3.size() + 10, run3},
        {"a foreign head goes with the first run", "junk\n" + run1 + run2,
         run2.size() + run3.size() + 2, run2 + run3},
        {"an entry past the bound keeps its end", "", 20, run3.substr(run3.size() - 20)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, AppendBounded(c.log, run3, c.max)) << c.what;
}

}  // namespace
}  // namespace zem::app
