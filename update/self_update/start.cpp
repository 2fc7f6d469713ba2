#include "update/self_update/start.h"

#include "app/main_window.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "update/self_update/stage.h"

namespace zem::update::self_update {
namespace {

// Gives the worker's last posts and the ending program time to settle before the next one.
constexpr unsigned kPauseBeforeEndMs = 200;

}  // namespace

void StartNewClient(app::MainWindow& window, app::HandOver handOver, const ClientTrust& trust) {
    // A new client that cannot start leaves the window open; a batch run then fails.
    if (handOver == app::HandOver::StartUpdaterCopy && StageUpdaterCopy() != Staging::Staged) {
        window.NoteRunFailed();
        return;
    }
    // Nothing is started unchecked.
    if (!AcceptNewClient(trust)) {
        window.NoteRunFailed();
        return;
    }
    platform::SleepMilliseconds(kPauseBeforeEndMs);
    platform::SetExecutable(kNewClientName);
    // Not checked: this program ends either way, and "zem.exe" is still in place.
    platform::StartProgram(kNewClientName, {"/e"});
    window.Close(0);
}

}  // namespace zem::update::self_update
