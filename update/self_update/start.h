// Replacing the program's own executable, in stages each with its header: the new client is
// downloaded (download.h) or staged from the card's updater copy (stage.h), checked
// (verify.h) and started here; the new program, started with "/e", takes the name "zem.exe"
// (swap.h) before its automatic update.
//
// Files, all in the working directory (the card's root):
//   "zem.exe"                  the program under its regular name
//   "new_zem.exe"              the new client, downloaded or staged from the updater copy
//   "old_zem.exe"              the previous program while the new one takes its name
//   "Support\updater\zem.exe"  the card's copy of the program, an entry of the file list
#pragma once

#include "app/hand_over.h"
#include "update/self_update/verify.h"

namespace zem::app {
class MainWindow;
}

namespace zem::update::self_update {

// WM_RESTART_CLIENT asking for a new client. StartDownloadedClient: verify "new_zem.exe",
// start it with "/e" and end; StartUpdaterCopy: stage the updater copy into "new_zem.exe",
// then the same. A client that fails the check is deleted and reported, the window stays and
// the run counts as failed. Window thread.
void StartNewClient(app::MainWindow& window, app::HandOver handOver,
                    const ClientTrust& trust = BuildClientTrust());

}  // namespace zem::update::self_update
