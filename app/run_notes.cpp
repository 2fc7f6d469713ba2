#include "app/run_notes.h"

#include <mutex>

#include "net/http_session.h"

namespace zem::app {
namespace {

std::mutex g_notesMutex;
std::string g_notes;
int g_jobs = 0;

}  // namespace

void NoteRun(std::string_view line) {
    std::lock_guard lock(g_notesMutex);
    g_notes.append(line).append("\n");
}

void NoteRequest(std::string_view what, const net::HttpSession& session,
                 net::TransferResult result) {
    NoteAnswer(what, result, result == net::kTransferOk ? session.ResponseCode() : 0);
}

void NoteAnswer(std::string_view what, net::TransferResult result, long status) {
    std::string line = "request ";
    // A card's file name cannot start a line of its own.
    for (char c : what) line += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    line += ": ";
    if (result == net::kTransferOk) {
        line += "HTTP " + std::to_string(status);
    } else {
        line += "failed (" + net::TransferErrorText(result) + ")";
    }
    NoteRun(line);
}

void NoteJob(std::string_view name) {
    std::lock_guard lock(g_notesMutex);
    g_notes.append("job ").append(std::to_string(++g_jobs)).append(": ").append(name).append("\n");
}

std::string RunNotes() {
    std::lock_guard lock(g_notesMutex);
    return g_notes;
}

}  // namespace zem::app
