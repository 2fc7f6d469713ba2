// UTF-8 (the program's texts) to UTF-16 (the window system's) and back. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::platform::win32::ui {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace zem::platform::win32::ui
