#include "platform/command_line_argument.h"

#include <gtest/gtest.h>

namespace zem::platform {
namespace {

TEST(CommandLineArgumentTest, QuotedOnlyWhereTheParserWouldSplitOrStrip) {
    struct Case {
        const wchar_t* argument;
        const wchar_t* written;
    };
    const Case cases[] = {
        {L"/e", L"/e"},
        {L"C:\\card\\zem.exe", L"C:\\card\\zem.exe"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\with space\\", L"\"C:\\with space\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
    };
    for (const Case& c : cases) {
        std::wstring line;
        AppendCommandLineArgument(line, c.argument);
        EXPECT_EQ(std::wstring(c.written), line);
    }
}

}  // namespace
}  // namespace zem::platform
