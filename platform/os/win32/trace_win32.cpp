// The trace's clock on Windows: FILETIME counts 100 ns steps since 1601.
#include <windows.h>

#include <psapi.h>

#include "platform/trace.h"

namespace zem::platform {
namespace {

constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

// Set at process attach, before any constructor runs: a plain zero-initialised value.
std::int64_t g_attachNanoseconds = 0;

std::int64_t Nanoseconds(const FILETIME& time) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kUnixEpochInFileTime) * 100;
}

template <class Function>
Function Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
               : nullptr;
}

}  // namespace

void TraceProcessAttach() {
    g_attachNanoseconds = trace_clock::NowNanoseconds();
}

namespace trace_clock {

// Looked up, each time: the precise clock came with Windows 8, and the call at process attach
// comes before the C runtime, so no static of its own.
std::int64_t NowNanoseconds() {
    using PreciseTime = VOID(WINAPI*)(LPFILETIME);
    const auto precise = Kernel32Function<PreciseTime>("GetSystemTimePreciseAsFileTime");
    FILETIME now;
    if (precise) {
        precise(&now);
    } else {
        GetSystemTimeAsFileTime(&now);
    }
    return Nanoseconds(now);
}

std::int64_t ProcessStartNanoseconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Nanoseconds(created);
}

std::int64_t ProcessAttachNanoseconds() {
    return g_attachNanoseconds;
}

// Through kernel32's export, so that the program imports no further library for it.
std::int64_t PeakMemoryKib() {
    using MemoryInfo = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    const auto query = Kernel32Function<MemoryInfo>("K32GetProcessMemoryInfo");
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!query || !query(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace trace_clock
}  // namespace zem::platform
