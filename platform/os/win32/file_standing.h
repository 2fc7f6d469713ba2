// How a file opened without following a reparse point stands at its path (see
// platform/files.h), for the operations that must act on the program's own files only.
#pragma once

#include <windows.h>

#include <string>

namespace zem::platform::win32 {

enum class Standing { Alone, Link, SecondName, Elsewhere, Folder, Unknown };

// Judges the file open on `handle` (opened with FILE_FLAG_OPEN_REPARSE_POINT) at the wide
// native path it was opened by. Attributes alone do not tell: Wine opens the target of a
// symbolic link of its host and reports it as a plain file, so the handle's final path must
// be the folder's and the name.
Standing StandingOf(HANDLE handle, const std::wstring& path);

// The error that tells why a file that does not stand alone is refused.
DWORD RefusalError(Standing standing);

// The path as an NT path ("\??\C:\..."), as a rename through a handle takes it.
std::wstring NtPathOf(const std::wstring& path);

}  // namespace zem::platform::win32
