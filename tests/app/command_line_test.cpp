#include "app/command_line.h"

#include <gtest/gtest.h>

namespace zem::app {
namespace {

TEST(CommandLineTest, SwitchTable) {
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t e;
        std::int32_t b;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{"b"}, 0, 1},
        {{"/b"}, 0, 1},
        {{"-b"}, 0, 1},
        {{"/B"}, 0, 0},
        {{"e"}, 1, 0},
        {{"/e"}, 1, 0},
        {{"/E"}, 0, 0},
        {{"/b", "/e"}, 1, 1},
        {{"-e", "b"}, 1, 1},
        {{"report.txt"}, 0, 0},
        {{"C:\\card\\b"}, 0, 0},
        {{"/p", "manual.pdf"}, 0, 0},  // no framework switch is recognised
        {{"--b"}, 0, 0},
        {{"//b"}, 0, 0},
        {{"/"}, 0, 0},
        {{"/be"}, 0, 0},
        {{"/b "}, 0, 0},
        {{"/unknown", "/b"}, 0, 1},
    };
    for (const Case& c : cases) {
        CCustomCommandLineInfo info;
        info.ParseCommandLine(c.arguments);
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(c.e, info.m_eFlag) << shown;
        EXPECT_EQ(c.b, info.m_bFlag) << shown;
    }
}

TEST(CommandLineTest, ParserStripsOneLeadingMarkAndTellsWhichArgumentIsLast) {
    struct Recorder : CCustomCommandLineInfo {
        void ParseParam(const std::string& param, bool isFlag, bool isLast) override {
            seen.push_back({param, isFlag, isLast});
        }
        struct Seen {
            std::string param;
            bool isFlag;
            bool isLast;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
    } recorder;
    recorder.ParseCommandLine({"-b", "file", "/-e"});
    const std::vector<Recorder::Seen> expected = {
        {"b", true, false}, {"file", false, false}, {"-e", true, true}};
    EXPECT_TRUE(expected == recorder.seen);
}

}  // namespace
}  // namespace zem::app
