#include "app/run_log.h"

#include <ctime>
#include <string_view>

#include "app/program_identity.h"
#include "platform/files.h"
#include "platform/system.h"

namespace zem::app {
namespace {

std::string NowUtc() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return text;
}

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return bytes;
    char buffer[16 * 1024];
    for (std::int64_t n; (n = file->Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// The parent folders of `path` (its separators are the system's).
void MakeFolders(const std::string& path) {
    for (std::size_t at = path.find_first_of("/\\", 1); at != std::string::npos;
         at = path.find_first_of("/\\", at + 1)) {
        const std::string folder = path.substr(0, at);
        if (!platform::PathExists(folder)) platform::CreateDirectoryAt(folder);
    }
}

// `text` with every run of CRs before a line feed left out; in one pass, since the status of
// a large card holds tens of thousands of lines.
void AppendUnixLineEnds(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t heldCrs = 0;  // kept back until what follows them shows
    for (const char c : text) {
        if (c == '\r') {
            ++heldCrs;
            continue;
        }
        if (c != '\n') out.append(heldCrs, '\r');
        heldCrs = 0;
        out += c;
    }
    out.append(heldCrs, '\r');
}

}  // namespace

std::string RunLogPath(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    return platform::ProgramStateFile("run.log");
}

std::string FormatRunRecord(const RunRecord& run, const std::string& utcTime) {
    std::string entry =
        kRunHeader + utcTime + " " + kProductName + " " + kProgramVersion + " " + run.mode + "\n";
    entry += "service: " + run.service + "\n";
    AppendUnixLineEnds(entry, run.statusText);
    if (!entry.ends_with('\n')) entry += '\n';
    entry += run.notes;
    entry += "exit code: " + std::to_string(run.exitCode) + "\n";
    return entry;
}

std::string AppendBounded(std::string log, const std::string& entry, std::size_t maxBytes) {
    if (entry.size() >= maxBytes) return entry.substr(entry.size() - maxBytes);
    // Whole runs go, oldest first; a log that is not ours from its start goes up to its first run.
    while (!log.empty() && log.size() + entry.size() > maxBytes) {
        const std::size_t next = log.find(std::string("\n") + kRunHeader, 1);
        log = next == std::string::npos ? std::string() : log.substr(next + 1);
    }
    return log + entry;
}

bool AppendRunLog(const std::string& path, const RunRecord& run) {
    if (path.empty()) return false;
    MakeFolders(path);
    const std::string log =
        AppendBounded(ReadWhole(path), FormatRunRecord(run, NowUtc()), kRunLogMaxBytes);
    const std::string temporary = path + ".tmp";
    platform::DeleteFileAt(temporary);
    auto file = platform::File::Open(temporary, platform::File::Mode::CreateNew);
    if (!file) return false;
    const bool written = file->Write(log.data(), log.size()) && file->Close();
    if (written && platform::RenameReplace(temporary, path)) return true;
    platform::DeleteFileAt(temporary);
    return false;
}

}  // namespace zem::app
