#include "platform/trace.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/system.h"

namespace zem::platform {
namespace {

struct TraceFile {
    std::mutex mutex;
    std::unique_ptr<File> file;
    std::set<std::string> reached;
};

// Nothing when ZEM_TRACE is unset; the environment is read once.
TraceFile* Trace() {
    static TraceFile* const trace = []() -> TraceFile* {
        const std::string path = EnvironmentValue("ZEM_TRACE");
        if (path.empty()) return nullptr;
        auto* opened = new TraceFile;
        opened->file = File::Open(path, File::Mode::WriteTruncate);
        return opened;
    }();
    return trace;
}

void WriteLine(TraceFile& trace, const std::string& name, std::int64_t value) {
    if (!trace.file) return;
    const std::string line = name + " " + std::to_string(value) + "\n";
    trace.file->Write(line.data(), line.size());
}

void Reach(TraceFile& trace, const std::string& phase) {
    const std::int64_t now = trace_clock::NowNanoseconds();
    if (trace.reached.empty()) {
        if (auto start = trace_clock::ProcessStartNanoseconds()) {
            WriteLine(trace, "process-start", start);
        }
        if (auto attach = trace_clock::ProcessAttachNanoseconds()) {
            WriteLine(trace, "tls-callback", attach);
        }
    }
    if (trace.reached.insert(phase).second) WriteLine(trace, phase, now);
}

}  // namespace

void TracePhase(const char* phase) {
    TraceFile* trace = Trace();
    if (!trace) return;
    std::lock_guard lock(trace->mutex);
    Reach(*trace, phase);
}

void TraceEnd() {
    TraceFile* trace = Trace();
    if (!trace) return;
    std::lock_guard lock(trace->mutex);
    Reach(*trace, "end");
    WriteLine(*trace, "peak-memory-kib", trace_clock::PeakMemoryKib());
}

}  // namespace zem::platform
