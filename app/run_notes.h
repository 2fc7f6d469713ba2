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
// Everything noted since the process started.
std::string RunNotes();

}  // namespace zem::app
