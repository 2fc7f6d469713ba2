#include "update/self_update/verify.h"

#include "app/message_catalog.h"
#include "app/messages.h"
#include "platform/files.h"
#include "zem_build_settings.h"

namespace zem::update::self_update {

ClientTrust BuildClientTrust() {
    return ClientTrust{ZEM_UPDATE_PUBLIC_KEY, kClientVersionNumber};
}

bool AcceptNewClient(const ClientTrust& trust) {
    const VerifyResult result =
        VerifyClient(kNewClientName, trust.publicKeyHex, trust.minimumVersion);
    if (result == VerifyResult::Authentic) return true;
    platform::DeleteFileAt(kNewClientName);
    app::ShowMessage(app::msg::kClientNotVerified, platform::kMbOk | platform::kMbIconError);
    return false;
}

}  // namespace zem::update::self_update
