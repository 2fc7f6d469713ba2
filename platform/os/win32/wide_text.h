// UTF-8 to UTF-16 and back for the wide Windows API, and card paths made native.
#pragma once

#include <string>

namespace zem::platform::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::string Narrow(const wchar_t* wide, std::size_t length);

// A card or native path as a wide native path: backslashes, and the long-path prefix once the
// full path would no longer fit MAX_PATH.
std::wstring WidePath(const std::string& path);

}  // namespace zem::platform::win32
