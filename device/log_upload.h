// The tool's log files go to the update service and off the card: one request per file on
// net::UploadSession, each file deleted once the service took it, each folder removed once it
// is empty, until the first failure of the walk; after that every file is still sent but
// nothing more is deleted or removed. Nothing is shown to the user and nothing is returned:
// what is left on the card goes up again with the next update.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zem::net {
class HttpSession;
}

namespace zem::device {

// False when the update engine starts the walk; the walk only ever sets it to true (a failed
// or refused upload, a file or folder that could not be deleted, an entry it had to skip).
// Update worker only.
extern bool UploadFailed;

// Longest path of a file or folder the walk handles, in UTF-16 code units (the card's file
// system's characters). A longer entry is skipped and counts as a failure.
inline constexpr std::size_t kMaxLogPathChars = 1023;

// The card's log folder for the program at `modulePath`: "logs" at the root of the drive the
// program runs from ("E:\zem.exe" gives "E:\logs", "\\host\share\zem.exe" the share's), and
// "D:\logs_2" when the path is empty. A program started from a folder below its drive's root
// is not on its card: its drive's logs are someone else's files, and there is no log folder.
// On POSIX the folder holding the program stands for the card's root, so its "logs" is taken.
// Any thread.
std::optional<std::string> LogFolderPath(const std::string& modulePath);

// Uploads every entry of `folder` whose name matches `pattern` ("*.*" for all), walking each
// matching sub-folder where it is met. Before a sub-folder's entries the service is told its
// path below `folder` ("A/B"); `folder` itself is never announced. A file counts as stored only
// when its transfer succeeded and the service answered with a 2xx status. A folder that is
// missing or cannot be read, or that is (or lies below) a link, is left alone. Neither the working
// directory nor anything outside `folder` is touched; symbolic links are not followed. Update
// worker thread.
void UploadLogDirectory(const std::string& folder, const std::string& pattern);

// The log upload of an update: the log folder of the program at `modulePath`, whole, on the
// update's `session`, with UploadFailed cleared first. Away from its card the program has no
// log folder and leaves every folder alone. Update worker thread.
void UploadCardLogs(const std::string& modulePath, net::HttpSession& session);

}  // namespace zem::device
