#include "update/self_update/verify.h"

#include "app/job_report.h"
#include "app/messages.h"
#include "app/run_settings.h"
#include "platform/files.h"

namespace zem::update::self_update {

ClientTrust ClientTrustOf(const app::RunSettings& settings) {
    return ClientTrust{settings.updatePublicKeyHex, kClientVersionNumber};
}

bool AcceptNewClient(const ClientTrust& trust, const app::JobReport& report) {
    const VerifyResult result =
        VerifyClient(kNewClientName, trust.publicKeyHex, trust.minimumVersion);
    if (result == VerifyResult::Authentic) return true;
    platform::DeleteFileAt(kNewClientName);
    report.Ask(app::msg::kClientNotVerified, platform::kMbOk | platform::kMbIconError);
    return false;
}

}  // namespace zem::update::self_update
