// Making the folders a card file needs before it is written. Update worker thread.
#pragma once

#include <cstddef>
#include <string>

namespace zem::update {

// Folders along a path are made from at most this many characters (UTF-16 units) of it.
inline constexpr std::size_t kMaxFolderPathChars = 248;

// Creates, in order, the folder in front of every backslash of `path` (a card path in UTF-8);
// the last part, the file's own name, is never created. 0 when every folder exists or was
// made, 1 at the first folder that can neither be made nor already exists. A path that starts
// with a backslash fails at once: the empty folder path cannot be made.
int CreateFolderPath(const std::string& path);

// True when a folder on `path` (a card path relative to the card's root) is a link: a file
// reached through it would lie wherever the link points, off the card. The last part, the
// file's own name, is not looked at.
bool HasLinkedFolder(const std::string& path);

}  // namespace zem::update
