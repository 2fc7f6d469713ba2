#include "update/account_dialogs.h"

#include "platform/window_types.h"

namespace zem::update {

// ACCOUNT SEAM: the consent and registration dialogs are not in the program yet. Until they
// are, consent counts as refused, so the session ends with "Could not complete user
// registration".
int RunConsentDialog() {
    return platform::kIdCancel;
}

int RunRegistrationDialog(net::HttpSession&, int&) {
    return platform::kIdCancel;
}

}  // namespace zem::update
