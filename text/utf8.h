// UTF-8 text: checks where the program's texts meet byte limits, repairs of texts from
// outside (card files, the system, servers) and the UTF-16 measures that the card's home
// system counts limits in. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zem::text {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// How many UTF-16 code units the text needs; nothing when it is not valid UTF-8.
std::optional<std::size_t> Utf16Length(std::string_view utf8);

// UTF-16 units counted byte by byte without validating, for limits on text that may not be
// valid: 0 for a continuation byte, 2 for the lead of a four-byte form, 1 for any other.
std::size_t Utf16UnitsAt(unsigned char byte);
std::size_t CountUtf16Units(std::string_view bytes);

// One code point (at most U+10FFFF) written as UTF-8 at the end of `out`.
void AppendUtf8(std::string& out, char32_t c);

// Each byte taken as the character of the same code (0 to 255), written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

// Invalid sequences become U+FFFD, as the system's conversion without an error flag does;
// valid text comes back unchanged.
std::string ToValidUtf8(std::string_view bytes);

// The longest start of `text` (valid UTF-8) that takes at most `maxUnits` UTF-16 units; a
// character is never split.
std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits);

}  // namespace zem::text
