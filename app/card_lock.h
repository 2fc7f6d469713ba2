// One program per card: two copies on one card would write the same files and ver.dat, their
// windows exactly on top of each other. Window thread.
#pragma once

#include <memory>
#include <string>

#include "platform/instance_lock.h"

namespace zem::app {

// The lock's name for the card at `cardFolder`: the same for every spelling Windows takes as
// that folder (case, separators, a trailing one).
std::string CardLockName(const std::string& cardFolder);

// The lock of the card in the working directory, or nothing when another copy holds it. The
// new copy of a self-update (`waitForPrevious`) waits a while for the old one to end.
std::unique_ptr<platform::InstanceLock> LockCard(bool waitForPrevious);

}  // namespace zem::app
