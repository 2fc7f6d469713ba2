// One program per card at a time: a lock named by a key (the card's folder), held by the
// process while the lock object lives and given up when it ends, however it ends. Any thread.
#pragma once

#include <memory>
#include <string>

namespace zem::platform {

class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
};

// The lock named `name` (letters, digits and '-'), or nothing when another holder, in this
// process or another of the user's, has it.
std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name);

}  // namespace zem::platform
