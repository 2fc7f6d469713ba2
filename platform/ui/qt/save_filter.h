// A Windows file-dialog filter string ("PDF Document (*.pdf)|*.pdf||") in Qt's form
// ("PDF Document (*.pdf)"). Any thread.
#pragma once

#include <QString>

#include <string_view>

namespace zem::platform::qt {

// One Qt filter per description/pattern pair, joined with ";;". The patterns (";"-separated on
// Windows) are shown in brackets after the description unless it already names them so.
QString QtFilterFromWindows(std::string_view windowsFilter);

}  // namespace zem::platform::qt
