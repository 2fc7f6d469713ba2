// IDD_MAIN: the main window.
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace zem::res {

using platform::ControlKind;
using namespace platform;  // style bits

const DialogTemplate& MainDialogTemplate() {
    static const DialogTemplate kTemplate{
        .id = IDD_MAIN,
        .width = 300,
        .height = 228,
        .caption = "ZEM",
        .showInTaskbar = true,
        .systemMenu = true,  // the close box: Cancel while a job runs, then Exit
        .controls =
            {
                {IDC_EXIT, ControlKind::PushButton, "Exit", 212, 194, 81, 28, kStyleTabStop},
                {IDC_START_UPDATE, ControlKind::DefPushButton, "Start update", 211, 70, 82, 28,
                 kStyleTabStop},
                // Each label just before its control, whose shortcut it carries. The status
                // box is the program's record of the run: read, selected and copied, never typed.
                {IDC_STATUS_LABEL, ControlKind::Static, "Status", 7, 7, 196, 8, kStyleMnemonic},
                {IDC_STATUS, ControlKind::Edit, "", 7, 18, 195, 143,
                 kStyleMultiline | kStyleBorder | kStyleVScroll | kStyleTabStop | kStyleReadOnly},
                {IDC_SERIAL_LABEL, ControlKind::Static, "Serial number", 210, 7, 83, 8,
                 kStyleMnemonic},
                {IDC_SERIAL, ControlKind::Edit, "", 211, 19, 82, 14,
                 kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
                {IDC_PASSWORD_LABEL, ControlKind::Static, "Password", 212, 36, 81, 8,
                 kStyleMnemonic},
                {IDC_PASSWORD, ControlKind::Edit, "", 211, 47, 82, 14,
                 kStylePassword | kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
                {IDC_NOTIFY, ControlKind::CheckBox, "Receive update news", 213, 105, 80, 10,
                 kStyleTabStop},
                {IDC_CHANGE_USER_INFO, ControlKind::PushButton, "Change user info", 212, 125, 81,
                 14, kStyleTabStop},
                {IDC_COUNTER_BAR, ControlKind::Progress, "", 7, 216, 196, 5, kStyleBorder},
                {IDC_FILE_BAR, ControlKind::Progress, "", 7, 186, 196, 5, kStyleBorder},
                {IDC_COUNTER_TEXT, ControlKind::Static, "", 7, 204, 64, 8},
                {IDC_FILE_TEXT, ControlKind::Static, "", 7, 174, 196, 8},
                {IDC_DOWNLOAD_MANUAL, ControlKind::PushButton, "Download user manual", 212, 145, 81,
                 14, kStyleTabStop},
            },
    };
    return kTemplate;
}

}  // namespace zem::res
