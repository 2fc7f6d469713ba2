// Operating-system facts the program asks for. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zem::platform {

// The user's interface language as a Windows language id (0x0411 Japanese, 0x0409 English US).
std::uint16_t UserUiLanguageId();

// The user's temporary directory (native path, UTF-8, no trailing separator).
std::string TempDirectory();

// A folder inside the user's temporary area that only the user can reach (native path, UTF-8,
// no trailing separator), for files others must neither read nor swap. On POSIX it is
// $XDG_RUNTIME_DIR when that is such a folder, otherwise a folder of the user's own below
// TempDirectory() created with mode 0700. A candidate that is a symbolic link, is not the
// user's or is open to others is passed over; nothing when no candidate is left.
std::optional<std::string> PrivateTempDirectory();

// Full path of the running executable (native, UTF-8).
std::string ModulePath();

// The process's working directory (native, UTF-8).
std::string CurrentDirectory();

// Milliseconds since an arbitrary fixed point; never goes backwards.
std::uint64_t TickCount64();

void SleepMilliseconds(unsigned milliseconds);

// The value of an environment variable, empty when unset.
std::string EnvironmentValue(const char* name);

// The full path of the program's own file `name` in the user's state folder, off the card:
// %LOCALAPPDATA%\ZEM on Windows, $XDG_STATE_HOME/zem (or ~/.local/state/zem) elsewhere.
// Empty when the system names no such folder.
std::string ProgramStateFile(const std::string& name);

}  // namespace zem::platform
