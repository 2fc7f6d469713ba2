#include "update/self_update/self_update.h"

#include "app/job_report.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/run_settings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

namespace zem::update::self_update {
namespace {

// Gives the worker's last posts and the ending program time to settle before the next one.
constexpr unsigned kPauseBeforeEndMs = 200;

// A client that fails the check is removed, so that nobody starts it by hand either.
bool AcceptNewClient(const ClientTrust& trust, const app::JobReport& report) {
    const VerifyResult result =
        VerifyClient(kNewClientName, trust.publicKeyHex, trust.minimumVersion);
    if (result == VerifyResult::Authentic) return true;
    platform::DeleteFileAt(kNewClientName);
    report.Ask(app::msg::kClientNotVerified, platform::kMbOk | platform::kMbIconError);
    return false;
}

}  // namespace

ClientTrust ClientTrustOf(const app::RunSettings& settings) {
    return ClientTrust{settings.updatePublicKeyHex, kClientVersionNumber};
}

void OnRestartClient(app::MainWindow& window, app::HandOver handOver, int exitCode,
                     const ClientTrust& trust) {
    // A new client that cannot start leaves the window open; a batch run then fails.
    if (handOver == app::HandOver::StartUpdaterCopy &&
        StageUpdaterCopy(window.Report()) != Staging::Staged) {
        window.NoteRunFailed();
        return;
    }
    // Nothing is started unchecked.
    const bool startClient = handOver != app::HandOver::EndBatchRun;
    if (startClient && !AcceptNewClient(trust, window.Report())) {
        window.NoteRunFailed();
        return;
    }
    platform::SleepMilliseconds(kPauseBeforeEndMs);
    if (startClient) {
        platform::SetExecutable(kNewClientName);
        // Not checked: this program ends either way, and "zem.exe" is still in place.
        platform::StartProgram(kNewClientName, {"/e"});
    }
    window.Close(startClient ? 0 : exitCode);
}

}  // namespace zem::update::self_update
