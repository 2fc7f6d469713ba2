// UTF-8 helpers for texts that come from outside (card files, the system) and for the limits
// that Windows counts in UTF-16 units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zem::app {

// Any thread. Invalid sequences become U+FFFD, as the system's conversion without an error
// flag does; valid text comes back unchanged.
std::string ToValidUtf8(std::string_view bytes);

// Any thread. The longest start of `text` (valid UTF-8) that takes at most `maxUnits` UTF-16
// units; a character is never split.
std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits);

}  // namespace zem::app
