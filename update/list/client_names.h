// The names the program itself goes by in the working directory (the card's root) while a
// new client takes over.
#pragma once

namespace zem::update::self_update {

inline constexpr const char* kClientName = "zem.exe";         // the program's regular name
inline constexpr const char* kNewClientName = "new_zem.exe";  // a new client before its start
inline constexpr const char* kOldClientName = "old_zem.exe";  // the previous program meanwhile
inline constexpr const char* kUpdaterCopyName = "Support\\updater\\zem.exe";  // a file-list entry

}  // namespace zem::update::self_update
