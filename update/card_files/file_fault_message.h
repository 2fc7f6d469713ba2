// The status line for a card file that could not be written: which file, why in the user's
// words (a full card, write protection, a file in use...) and the system's own text, so that
// "Cannot create file (n)" in the box is not all the user learns. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::update {

// "Cannot write NAME: REASON (system text)" and a blank line; `error` is the failed
// operation's platform::LastFileError (0: no reason known).
std::string FileFaultLine(std::string_view cardName, int error);

}  // namespace zem::update
