// The commands of the test driver: each finds a window of the program by its title, works on
// it or on one of its controls by id, and reports through its result and the output text.
#pragma once

#include <string>
#include <vector>

#include "tests/win32_driver/window_finder.h"

namespace zem::tests::driver {

struct DriverOptions {
    ProcessFilter process;
    DWORD timeoutMs = 10000;  // how long a command waits for its window or its condition
};

struct CommandResult {
    bool ok = false;
    std::wstring output;  // printed, one line each
};

// `words` is the command and its arguments.
CommandResult RunCommand(const DriverOptions& options, const std::vector<std::wstring>& words);

// The command list, for the usage text.
const wchar_t* CommandSummary();

// Writes `text` and a line end to `handle` as UTF-8; false when the write fails.
bool WriteUtf8Line(HANDLE handle, const std::wstring& text);

}  // namespace zem::tests::driver
