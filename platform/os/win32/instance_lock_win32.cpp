// The instance lock on Windows: a named mutex of the user's session; the system closes it
// with the process.
#include <windows.h>

#include "platform/instance_lock.h"
#include "platform/os/win32/wide_text.h"

namespace zem::platform {
namespace {

class MutexLock final : public InstanceLock {
  public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override { CloseHandle(mutex_); }

  private:
    HANDLE mutex_;
};

}  // namespace

std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) {
    const std::wstring wide = win32::Widen("Local\\" + name);
    // Only a mutex that was there already sets the error; an earlier call's must not count.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (!mutex) return std::make_unique<InstanceLock>();  // no lock to be had: do not refuse
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<MutexLock>(mutex);
}

}  // namespace zem::platform
