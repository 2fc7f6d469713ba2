// The program's name and version as the user sees them.
#pragma once

namespace zem::app {

inline constexpr const char* kProductName = "ZEM";
inline constexpr const char* kProgramVersion = "3.4.0";

}  // namespace zem::app
