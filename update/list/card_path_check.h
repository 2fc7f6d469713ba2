// Which names of the service's file list may be used as card paths. The list is written by
// whoever is on the path to the service, so a name may try to reach off the card, to replace
// one of the program's own files or to open a device instead of a file. Names are judged the
// same way on every platform, as the card's home system (Windows) would open them. Any thread.
#pragma once

#include <string_view>

namespace zem::update {

// Whether `name` names one of the program's own files in the card's root (kOwnRootFiles and
// every transfer's staging file) in any letter case, as Windows would open it (trailing dots
// and spaces dropped, "." segments skipped).
bool IsProgramsOwnFile(std::string_view name);

// Whether a segment (a folder's or the file's name) opens a device on Windows: CON, PRN,
// AUX, NUL, COM0-9, LPT0-9 and the like, in any case, with or without an extension.
bool IsReservedDeviceName(std::string_view segment);

// Whether `name` may be used as a path on the card: not empty, not rooted, no ".." segment,
// no character Windows refuses in a name (control bytes, DEL, <>:"|?* and '/'), no reserved
// device name in any segment, and not one of the program's own files. The backslash is the
// list's only separator: a '/' would give one card file a second list name, so it is refused
// rather than taken as a folder.
bool IsUsableCardPath(std::string_view name);

}  // namespace zem::update
