#include "account/reg_dialog.h"

#include "account/registration_request.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "platform/ui.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace zem::account {
namespace {

constexpr app::CaptionEntry kCaptions[] = {
    {platform::kIdOk, 12},
    {platform::kIdCancel, 13},
    {res::IDC_REG_NAME_LABEL, 14},
    {res::IDC_REG_COMPANY_LABEL, 15},
    {res::IDC_REG_ADDRESS_LABEL, 17},
    {res::IDC_REG_PHONE_LABEL, 18},
    {res::IDC_REG_FAX_LABEL, 19},
    {res::IDC_REG_EMAIL_LABEL, 20},
    {res::IDC_REG_DISTRIBUTOR_LABEL, 21},
    {res::IDC_STATIC, 16},  // the postal-code label
    {0, 0},
};

}  // namespace

CRegDialog::CRegDialog() : Dialog(res::RegistrationDialogTemplate()) {}

bool CRegDialog::OnInitDialog() {
    for (const RegistrationField& field : RegistrationFields()) {
        SetItemText(field.editId, m_form.*field.text);
        SetTextLimit(field.editId, field.limit);
    }
    SetTitle(app::GetMessageText(app::msg::kRegistrationTitle));
    app::ApplyCaptionTable(kCaptions, *this);
    // The template's first tab stop is OK; the user starts typing in the first field. The
    // tab order stays the template's.
    SetFocusItem(RegistrationFields().front().editId);
    return false;
}

void CRegDialog::ReadEdits() {
    for (const RegistrationField& field : RegistrationFields())
        m_form.*field.text = GetItemText(field.editId);
}

void CRegDialog::OnSubmit() {
    ReadEdits();
    if (HasEmptyRequiredField(m_form)) {
        app::ShowMessage(app::msg::kFillAllFields);
        return;
    }
    if (m_pSession && m_pOutcome) PostRegistration();
    ReadEdits();
    EndDialog(platform::kIdOk);
}

RegistrationOutcome CRegDialog::PostRegistration() {
    if (!m_pSession || !m_pOutcome) return kRegistrationTransferFailed;
    ReadEdits();
    *m_pOutcome = SendRegistration(*m_pSession, m_form, app::UiLanguageId());
    return *m_pOutcome;
}

}  // namespace zem::account
