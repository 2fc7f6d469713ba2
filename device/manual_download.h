// The user manual: the update service names the PDF's URL for the tool's serial number and
// password, the PDF streams into a file of its own in the user's temporary directory with the
// kilobytes shown in the main window's counter, the user picks where it goes, and the saved
// file is opened with the desktop's program for PDFs. Status lines and message boxes tell the
// user how it went; nothing is retried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/worker_job.h"
#include "net/http_session.h"

namespace zem::device {

// Longest answer to the manual request; a longer one fails like a lost connection. It leaves
// room for any URL, so that one too long for a session still reaches its own failure.
inline constexpr std::int64_t kMaxManualAnswerBytes = 64 * 1024;
// Largest PDF accepted.
inline constexpr std::int64_t kMaxManualBytes = net::kDefaultReplyLimit;
// Longest default file name offered in the save dialog, in UTF-16 units.
inline constexpr std::size_t kMaxManualNameUnits = 99;
// The save dialog's filter, in the Windows filter-string form.
inline constexpr std::string_view kManualFilter = "PDF Document (*.pdf)|*.pdf||";

// The manual job of the main window's "Download user manual" button. Manual worker thread;
// always 0.
unsigned DownloadManual(app::WorkerJob& job, const net::SessionSettings& settings);

// The name the save dialog offers for the service's answer ("PDF AT: http://..."): the text
// after the last "/" that has at least three bytes behind it, or the whole answer when there
// is none. Invalid UTF-8 becomes U+FFFD; a name over kMaxManualNameUnits is shortened before
// its extension, so that ".pdf" stays. Any thread.
std::string DefaultManualFileName(std::string_view answer);

// The PDF transfer's progress: the counter := kilobytes received of kilobytes expected
// (bytes / 1024, truncated), reported to the window when either changed (coalesced).
// Never aborts the transfer. Manual worker thread, inside the transfer.
int OnManualProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow);

}  // namespace zem::device
