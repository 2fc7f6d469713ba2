// IDD_CONSENT: the privacy-policy consent dialog.
#include "platform/window_types.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace zem::res {

using platform::ControlKind;
using namespace platform;  // style bits

const DialogTemplate& ConsentDialogTemplate() {
    // The texts are placeholders; the dialog sets every caption from the catalog. The policy
    // note is read-only from the start: nothing the user types there means anything.
    static const DialogTemplate kTemplate{
        .id = IDD_CONSENT,
        .width = 378,
        .height = 265,
        .caption = "Privacy policy",
        .systemMenu = true,
        .controls =
            {
                {IDC_POLICY_TEXT, ControlKind::RichEdit, "", 7, 7, 364, 100,
                 kStyleMultiline | kStyleCenter | kStyleVScroll | kStyleBorder | kStyleReadOnly},
                {IDC_VIEW_POLICY, ControlKind::PushButton, "View Privacy Policy", 145, 120, 88, 14,
                 kStyleTabStop},
                {kIdOk, ControlKind::DefPushButton, "Accept", 7, 244, 50, 14,
                 kStyleDisabled | kStyleTabStop},
                {kIdCancel, ControlKind::PushButton, "Deny", 321, 244, 50, 14, kStyleTabStop},
            },
    };
    return kTemplate;
}

}  // namespace zem::res
