// The program's name and version as the user sees them; the version is the project's.
#pragma once

#include "zem_program_version.h"

namespace zem::app {

inline constexpr const char* kProductName = "ZEM";
inline constexpr const char* kProgramVersion = ZEM_PROGRAM_VERSION;

}  // namespace zem::app
