// The trace's clock on POSIX (Linux's /proc for the process's start).
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/trace.h"

namespace zem::platform {

// No loader callback runs before the C runtime here.
void TraceProcessAttach() {}

namespace trace_clock {

std::int64_t NowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

std::int64_t ClockNanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

// Field 22 of /proc/self/stat: clock ticks since boot (a hundredth of a second, so coarse),
// carried over to the wall clock through the time since boot.
std::int64_t ProcessStartNanoseconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    std::int64_t ticks = 0;
    if (!(fields >> ticks)) return 0;
    const std::int64_t sinceBoot = ticks * (1000000000 / sysconf(_SC_CLK_TCK));
    return NowNanoseconds() - (ClockNanoseconds(CLOCK_BOOTTIME) - sinceBoot);
}

std::int64_t ProcessAttachNanoseconds() {
    return 0;
}

std::int64_t PeakMemoryKib() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

}  // namespace trace_clock
}  // namespace zem::platform
