// One argument added to a Windows command line so that the C runtime's parser reads it back
// unchanged. Portable text work; every Windows part that starts a program shares it.
#pragma once

#include <string>

namespace zem::platform {

// Appends `argument` to `line`, quoted only when it needs to be.
void AppendCommandLineArgument(std::wstring& line, const std::wstring& argument);

}  // namespace zem::platform
