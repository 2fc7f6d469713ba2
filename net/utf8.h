// UTF-8 checks the transfer layer needs where the program's texts meet byte limits. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zem::net {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// How many UTF-16 code units the text needs; nothing when it is not valid UTF-8.
std::optional<std::size_t> Utf16Length(std::string_view utf8);

// Each byte taken as the character of the same code (0 to 255), written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace zem::net
