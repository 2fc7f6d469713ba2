// The program's own record of its runs, for support: each run (window or batch) appends what
// it did (the time, the version, the mode, the service, the status text with every file's
// outcome and size, each request's result and the catalog check's (run_notes.h), the exit
// code) to a log outside the card, the oldest runs dropped to keep it bounded. Never a password
// or a cookie: neither the status text nor the notes hold one.
// Window thread.
#pragma once

#include <cstddef>
#include <string>

namespace zem::app {

// Names the log instead of the default place (the tests, a workshop's own folder).
inline constexpr const char* kRunLogVariable = "ZEM_RUN_LOG";
inline constexpr std::size_t kRunLogMaxBytes = 256 * 1024;
inline constexpr const char* kRunHeader = "=== zem run ";

// `chosen` (ZEM_RUN_LOG) when not empty, otherwise run.log in the program's state folder off
// the card (platform::ProgramStateFile); empty when there is none.
std::string RunLogPath(const std::string& chosen);

struct RunRecord {
    std::string mode;     // "window", "batch", "unattended"
    std::string service;  // the update service's base URL
    std::string statusText;
    std::string notes;  // the requests' and the catalog check's lines (RunNotes)
    int exitCode = 0;
};

// The run's entry as it goes into the log.
std::string FormatRunRecord(const RunRecord& run, const std::string& utcTime);
// `log` with `entry` appended and as many of its oldest runs dropped as keep it within
// `maxBytes` (the new entry alone is cut to fit).
std::string AppendBounded(std::string log, const std::string& entry, std::size_t maxBytes);
// Appends the run to the log at `path`, through a file beside it that replaces it. False when
// it could not be written or there is no path (the run goes on as it ended).
bool AppendRunLog(const std::string& path, const RunRecord& run);

}  // namespace zem::app
