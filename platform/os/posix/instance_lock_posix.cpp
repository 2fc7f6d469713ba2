// The instance lock on POSIX: flock on a file of the user's runtime folder; the kernel gives
// it up with the process.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/instance_lock.h"
#include "platform/system.h"

namespace zem::platform {
namespace {

class FileLock final : public InstanceLock {
  public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { ::close(fd_); }

  private:
    int fd_;
};

std::string LockFolder() {
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    return runtime.empty() || runtime.front() != '/' ? TempDirectory() : runtime;
}

}  // namespace

std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) {
    const std::string path = LockFolder() + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::make_unique<InstanceLock>();  // no lock to be had: do not refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileLock>(fd);
}

}  // namespace zem::platform
