// Lines for the run log that the status box does not show: each service request's result and
// the catalog check's. Never a password, a cookie or a request's parameters beyond the name a
// line is given. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "net/transfer_result.h"

namespace zem::net {
class HttpSession;
}

namespace zem::app {

// Adds `line` as it is (a line feed follows it).
void NoteRun(std::string_view line);
// "request <what>: HTTP <status>" or, when the transfer failed, its short text.
void NoteRequest(std::string_view what, const net::HttpSession& session,
                 net::TransferResult result);
// The same line for an answer taken apart from its session: `status` when `result` is OK.
void NoteAnswer(std::string_view what, net::TransferResult result, long status);
// Opens a job's part of the entry, "job N: <name>" (N counts the process's jobs from 1), so
// that the lines noted after it read as that job's when a window runs several.
void NoteJob(std::string_view name);
// Everything noted since the process started.
std::string RunNotes();

}  // namespace zem::app
