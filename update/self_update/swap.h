// The new program's half of the exchange: started with "/e", it takes the name "zem.exe"
// before its automatic update.
#pragma once

#include <string>

#include "update/list/client_names.h"

namespace zem::update::self_update {

// Gives the running program (`modulePath`, its full path) the name "zem.exe": "zem.exe" goes
// to "old_zem.exe", the program to "zem.exe", then "old_zem.exe" is deleted. The renames are
// retried with a short pause between tries for 500 ms in all (the old program may still be
// ending); when the second cannot be done in time the first is undone. Nothing when the program
// already is "zem.exe". Window thread, during initialisation, before any worker starts.
void FinishClientSwap(const std::string& modulePath);

}  // namespace zem::update::self_update
