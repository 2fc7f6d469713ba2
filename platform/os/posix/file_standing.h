// How a file opened without following a link stands at its path (see platform/files.h), for
// the operations that must act on the program's own files only.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zem::platform::posix {

enum class Standing { Alone, Link, SecondName, Elsewhere, Folder, Special };

// Judges the file open on `fd` (opened with O_NOFOLLOW, or O_PATH for a link itself) at the
// native path it was opened by; `opened` receives its fstat.
Standing StandingOf(int fd, const std::string& native, struct stat& opened);

// The errno that tells why a file that does not stand alone is refused.
int RefusalError(Standing standing);

// True when `native` still names the very file `opened` describes.
bool StillNamed(const std::string& native, const struct stat& opened);

// How whatever is at `native` stands, judged on a handle of its own; `opened` as above.
// False when nothing can be opened there (errno says why).
bool JudgePath(const std::string& native, Standing& standing, struct stat& opened);

}  // namespace zem::platform::posix
