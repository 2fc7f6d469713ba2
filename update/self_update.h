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

#include "platform/window_types.h"
#include "update/client_signature.h"
#include "update/program_files.h"

namespace zem::app {
class MainWindow;
}

namespace zem::update {

// What a new client must satisfy before it is started.
struct ClientTrust {
    std::string publicKeyHex;      // 64 hex digits
    std::uint32_t minimumVersion;  // the running program's client version
};

// The build's key and this program's version.
ClientTrust BuildClientTrust();

// WM_RESTART_CLIENT. wParam 0: end the dialog after 200 ms with lParam (the batch run's exit
// code) as its result; 1: verify "new_zem.exe", start it with "/e" and end; 2: stage the
// updater copy into "new_zem.exe", then as 1. A client that fails the check is deleted and
// reported, the window stays and the run counts as failed. Window thread; returns 0.
std::intptr_t OnRestartClient(app::MainWindow& window, platform::WParam wParam,
                              platform::LParam lParam,
                              const ClientTrust& trust = BuildClientTrust());

// Results of StageUpdaterCopy.
inline constexpr int kStaged = 0;
inline constexpr int kStageNoCopy = -1;     // the updater copy is missing or has no size
inline constexpr int kStageOpenFailed = 1;  // a file could not be opened or created, or no
                                            // memory: a message was shown
inline constexpr int kStageShortRead = 2;   // also an empty updater copy
inline constexpr int kStageShortWrite = 3;

// Copies "Support\updater\zem.exe" to "new_zem.exe", a file made new: a link at that name is
// removed, never written through. On failure no partial "new_zem.exe" is left. Window thread (it
// may show a message box).
int StageUpdaterCopy();

// Gives the running program (`modulePath`, its full path) the name "zem.exe": "zem.exe" goes
// to "old_zem.exe", the program to "zem.exe", then "old_zem.exe" is deleted. The renames are
// retried for 500 ms in all (the old program may still be ending); when the second cannot be
// done in time the first is undone. Nothing when the program already is "zem.exe".
// Window thread, during initialisation, before any worker starts.
void FinishClientSwap(const std::string& modulePath);

}  // namespace zem::update
