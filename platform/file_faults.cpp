#include "platform/file_faults.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace zem::platform {
namespace {

std::mutex g_hookMutex;
FileFaultHook g_hook;
// Looked at before the lock: the card is read from several threads at once.
std::atomic<bool> g_hookSet{false};
std::atomic<FileErrorKind> g_injectedKind{FileErrorKind::Other};

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hookSet.store(static_cast<bool>(hook), std::memory_order_release);
    g_hook = std::move(hook);
}

void SetInjectedFileError(FileErrorKind kind) {
    g_injectedKind.store(kind, std::memory_order_release);
}

namespace detail {

FileErrorKind InjectedErrorKind() {
    return g_injectedKind.load(std::memory_order_acquire);
}

bool FaultInjected(FileOp op, const std::string& nativePath) {
    if (!g_hookSet.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(g_hookMutex);
    return g_hook && g_hook(op, nativePath);
}

}  // namespace detail
}  // namespace zem::platform
