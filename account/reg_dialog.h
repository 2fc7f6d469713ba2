// The user registration form (template IDD_REGISTRATION). The caller lends it a session and an
// outcome variable before DoModal; on OK with a complete form the dialog sends the details on that
// session and stores the outcome. Modal result kIdOk whenever a complete form was confirmed,
// whatever the sending gave; kIdCancel for Cancel, Escape or the close box. DoModal may be
// called from any thread; the dialog, its handlers and the request run on the window thread
// while the caller waits.
#pragma once

#include "account/registration_form.h"
#include "platform/dialog.h"

namespace zem::net {
class HttpSession;
}

namespace zem::account {

class CRegDialog : public platform::Dialog {
  public:
    CRegDialog();

    // Both borrowed; with either left null nothing is sent and the outcome stays as it is.
    void SetSession(net::HttpSession* session) { m_pSession = session; }
    void SetOutcome(RegistrationOutcome* outcome) { m_pOutcome = outcome; }

    // Window thread, while the dialog is open: sends the form as the edits hold it.
    RegistrationOutcome PostRegistration();

  protected:
    bool OnInitDialog() override;
    void OnOK() override { OnSubmit(); }

  private:
    void OnSubmit();
    void ReadEdits();

    RegistrationForm m_form;
    net::HttpSession* m_pSession = nullptr;
    RegistrationOutcome* m_pOutcome = nullptr;
};

}  // namespace zem::account
