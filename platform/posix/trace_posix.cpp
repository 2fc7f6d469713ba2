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

// The boot time in seconds since 1970 (/proc/stat's btime), 0 when unknown.
std::int64_t BootSeconds() {
    std::ifstream stat("/proc/stat");
    std::string key;
    std::int64_t value = 0;
    while (stat >> key) {
        if (key == "btime" && stat >> value) return value;
        stat.ignore(1 << 16, '\n');
    }
    return 0;
}

}  // namespace

// Field 22 of /proc/self/stat: clock ticks since boot (a hundredth of a second, so coarse).
std::int64_t ProcessStartNanoseconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    const std::int64_t boot = BootSeconds();
    if (close == std::string::npos || boot == 0) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    std::int64_t ticks = 0;
    if (!(fields >> ticks)) return 0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    return boot * 1000000000 + ticks * (1000000000 / perSecond);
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
