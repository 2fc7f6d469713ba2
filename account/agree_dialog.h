// The privacy-policy consent dialog (template IDD_CONSENT). Its modal result is all it reports:
// kIdOk once the user viewed the policy and accepted it (the stored copy is gone by then),
// kIdCancel for Deny, Escape or the close box. DoModal may be called from any thread; the
// dialog and its handlers run on the window thread, the caller waits.
#pragma once

#include <string>
#include <string_view>

#include "net/http_session.h"
#include "platform/dialog.h"

namespace zem::account {

class CAgreeDialog : public platform::Dialog {
  public:
    // The policy is fetched from the site that `settings` names, with sessions made with them.
    explicit CAgreeDialog(net::SessionSettings settings);

  protected:
    bool OnInitDialog() override;
    void OnCommand(int controlId) override;

  private:
    void OnViewPolicy();
    void OnAccept();

    net::SessionSettings settings_;
};

// Stores page and logo in the policy folder, checks that the page is the policy and opens
// it in the browser; kPolicyOpenFailed when it is not the policy or cannot be opened. On success
// `pagePath` names the stored page and PolicyFolder its folder. Window thread.
bool SavePolicyAndOpen(std::string_view page, std::string_view logo, std::string& pagePath);

}  // namespace zem::account
