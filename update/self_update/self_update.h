// Replacing the program's own executable. The old program, on WM_RESTART_CLIENT, checks the
// new client in "new_zem.exe", starts it with "/e" and ends; the new program, started with
// "/e", takes the name "zem.exe" (FinishClientSwap) before its automatic update.
//
// Files, all in the working directory (the card's root):
//   "zem.exe"                  the program under its regular name
//   "new_zem.exe"              the new client, downloaded or staged from the updater copy
//   "old_zem.exe"              the previous program while the new one takes its name
//   "Support\updater\zem.exe"  the card's copy of the program, an entry of the file list
#pragma once

#include <cstdint>
#include <string>

#include "app/hand_over.h"
#include "update/list/client_names.h"
#include "update/signed_formats/client_signature.h"

namespace zem::app {
class MainWindow;
}

namespace zem::update::self_update {

// What a new client must satisfy before it is started.
struct ClientTrust {
    std::string publicKeyHex;      // 64 hex digits
    std::uint32_t minimumVersion;  // the running program's client version
};

// The build's key and this program's version.
ClientTrust BuildClientTrust();

// WM_RESTART_CLIENT. EndBatchRun: end the dialog after 200 ms with `exitCode` as its result;
// StartDownloadedClient: verify "new_zem.exe", start it with "/e" and end; StartUpdaterCopy:
// stage the updater copy into "new_zem.exe", then the same. A client that fails the check is
// deleted and reported, the window stays and the run counts as failed. Window thread.
void OnRestartClient(app::MainWindow& window, app::HandOver handOver, int exitCode,
                     const ClientTrust& trust = BuildClientTrust());

// Results of StageUpdaterCopy.
enum class Staging {
    Staged,
    NoCopy,      // the updater copy is missing or has no size
    OpenFailed,  // a file could not be opened or created, or no memory: a message was shown
    ShortRead,   // also an empty updater copy
    ShortWrite,
};

// Copies "Support\updater\zem.exe" to "new_zem.exe", a file made new: a link at that name is
// removed, never written through. On failure no partial "new_zem.exe" is left. Window thread (it
// may show a message box).
Staging StageUpdaterCopy();

// Gives the running program (`modulePath`, its full path) the name "zem.exe": "zem.exe" goes
// to "old_zem.exe", the program to "zem.exe", then "old_zem.exe" is deleted. The renames are
// retried with a short pause between tries for 500 ms in all (the old program may still be
// ending); when the second cannot be done in time the first is undone. Nothing when the program
// already is "zem.exe". Window thread, during initialisation, before any worker starts.
void FinishClientSwap(const std::string& modulePath);

}  // namespace zem::update::self_update
