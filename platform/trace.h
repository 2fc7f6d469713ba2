// The phases of one run with their wall-clock times, for benches. With ZEM_TRACE naming a
// file, the first time each phase is reached adds the line "<phase> <nanoseconds since 1970>"
// to it (the file is started afresh by the run's first phase); without it nothing is done
// beyond one look at the environment. Any thread.
#pragma once

#include <cstdint>

namespace zem::platform {

// The first phase also writes "process-start" (when the system created the process) and, on
// Windows, "tls-callback" (the loader's call before the C runtime started).
void TracePhase(const char* phase);
// The phase "end", then "peak-memory-kib <the process's peak working set>".
void TraceEnd();

// From the TLS callback at process attach, before the C runtime: keeps the time, nothing else.
void TraceProcessAttach();

namespace trace_clock {
std::int64_t NowNanoseconds();
// 0 when unknown.
std::int64_t ProcessStartNanoseconds();
std::int64_t ProcessAttachNanoseconds();
std::int64_t PeakMemoryKib();
}  // namespace trace_clock

}  // namespace zem::platform
