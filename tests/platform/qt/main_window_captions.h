// The main window's title and captions as the catalog gives them in each language, for the
// layout tests and the preview program.
#pragma once

#include <utility>
#include <vector>

namespace zem::test {

struct MainWindowCaptions {
    const char* language;
    const char* locale;  // a value of LANGUAGE that selects it
    const char* title;
    std::vector<std::pair<int, const char*>> captions;  // control id, text
};

const MainWindowCaptions& EnglishMainWindowCaptions();
const MainWindowCaptions& JapaneseMainWindowCaptions();

}  // namespace zem::test
