// IDD_REGISTRATION: the user registration form.
#include "platform/window_types.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace zem::res {

using platform::ControlKind;
using namespace platform;  // style bits

namespace {

constexpr unsigned kEditStyle = kStyleBorder | kStyleAutoHScroll | kStyleTabStop;
// Each label comes just before its edit: its shortcut moves there.
constexpr unsigned kLabelStyle = kStyleMnemonic;

}  // namespace

const DialogTemplate& RegistrationDialogTemplate() {
    // Template order is tab order: the buttons first, then each label with its edit. The
    // texts are placeholders; the dialog sets every caption from the catalog.
    static const DialogTemplate kTemplate{
        .id = IDD_REGISTRATION,
        .width = 217,
        .height = 161,
        .caption = "User registration",
        .systemMenu = true,
        .controls =
            {
                {kIdOk, ControlKind::DefPushButton, "OK", 123, 139, 41, 15, kStyleTabStop},
                {kIdCancel, ControlKind::PushButton, "Cancel", 172, 139, 38, 15, kStyleTabStop},
                {IDC_REG_NAME_LABEL, ControlKind::Static, "Name", 7, 6, 105, 8, kLabelStyle},
                {IDC_REG_NAME, ControlKind::Edit, "", 7, 18, 105, 14, kEditStyle},
                {IDC_REG_COMPANY_LABEL, ControlKind::Static, "Company", 7, 34, 106, 8, kLabelStyle},
                {IDC_REG_COMPANY, ControlKind::Edit, "", 7, 45, 105, 14, kEditStyle},
                {IDC_REG_DISTRIBUTOR_LABEL, ControlKind::Static, "Distributor", 7, 64, 106, 8,
                 kLabelStyle},
                {IDC_REG_DISTRIBUTOR, ControlKind::Edit, "", 7, 76, 105, 14, kEditStyle},
                {IDC_STATIC, ControlKind::Static, "P.C.", 7, 108, 32, 8, kLabelStyle},
                {IDC_REG_ZIP, ControlKind::Edit, "", 40, 105, 48, 14, kEditStyle},
                {IDC_REG_ADDRESS_LABEL, ControlKind::Static, "Address", 7, 94, 105, 8, kLabelStyle},
                {IDC_REG_ADDRESS1, ControlKind::Edit, "", 7, 123, 105, 14, kEditStyle},
                {IDC_REG_ADDRESS2, ControlKind::Edit, "", 7, 140, 105, 14, kEditStyle},
                {IDC_REG_PHONE_LABEL, ControlKind::Static, "Phone", 124, 6, 86, 8, kLabelStyle},
                {IDC_REG_PHONE, ControlKind::Edit, "", 124, 18, 85, 14, kEditStyle},
                {IDC_REG_FAX_LABEL, ControlKind::Static, "Fax", 124, 34, 86, 8, kLabelStyle},
                {IDC_REG_FAX, ControlKind::Edit, "", 124, 45, 85, 14, kEditStyle},
                {IDC_REG_EMAIL_LABEL, ControlKind::Static, "Email", 124, 64, 86, 8, kLabelStyle},
                {IDC_REG_EMAIL, ControlKind::Edit, "", 124, 76, 85, 14, kEditStyle},
            },
    };
    return kTemplate;
}

}  // namespace zem::res
