// Staging the card's updater copy as the new client, when the list carries a newer copy of
// this program than the one running. Window thread (it may show a message box).
#pragma once

#include "update/list/client_names.h"

namespace zem::update::self_update {

// Results of StageUpdaterCopy.
enum class Staging {
    Staged,
    NoCopy,      // the updater copy is missing or has no size
    OpenFailed,  // a file could not be opened or created, or no memory: a message was shown
    ShortRead,   // also an empty updater copy
    ShortWrite,
};

// Copies "Support\updater\zem.exe" to "new_zem.exe", a file made new: a link at that name is
// removed, never written through. On failure no partial "new_zem.exe" is left.
Staging StageUpdaterCopy();

}  // namespace zem::update::self_update
