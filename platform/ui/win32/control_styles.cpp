#include "platform/ui/win32/control_styles.h"

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

namespace zem::platform::win32::ui {
namespace {

constexpr std::uint16_t kButtonAtom = 0x0080;
constexpr std::uint16_t kEditAtom = 0x0081;
constexpr std::uint16_t kStaticAtom = 0x0082;

bool Has(const ControlTemplate& control, unsigned bit) {
    return (control.style & bit) != 0;
}

// The bits every kind shares: visibility, enabling, tab stop.
std::uint32_t CommonStyle(const ControlTemplate& control) {
    std::uint32_t style = WS_CHILD;
    if (!Has(control, kStyleHidden)) style |= WS_VISIBLE;
    if (Has(control, kStyleDisabled)) style |= WS_DISABLED;
    if (Has(control, kStyleTabStop)) style |= WS_TABSTOP;
    return style;
}

// Edit and rich edit share their edit styles.
std::uint32_t EditStyle(const ControlTemplate& control) {
    std::uint32_t style = ES_LEFT;
    if (Has(control, kStyleCenter)) style = ES_CENTER;
    if (Has(control, kStyleMultiline)) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (Has(control, kStyleWantReturn)) style |= ES_WANTRETURN;
    if (Has(control, kStyleAutoHScroll)) style |= ES_AUTOHSCROLL;
    if (Has(control, kStylePassword)) style |= ES_PASSWORD;
    if (Has(control, kStyleReadOnly)) style |= ES_READONLY;
    if (Has(control, kStyleVScroll)) style |= WS_VSCROLL;
    return style;
}

// An edit's border is the sunken client edge that visual styles draw as the themed frame.
std::uint32_t EditExStyle(const ControlTemplate& control) {
    return Has(control, kStyleBorder) ? WS_EX_CLIENTEDGE : 0;
}

}  // namespace

ControlClass ControlClassOf(const ControlTemplate& control) {
    ControlClass made;
    made.style = CommonStyle(control);
    switch (control.kind) {
        case ControlKind::PushButton:
            made.atom = kButtonAtom;
            made.style |= BS_PUSHBUTTON;
            break;
        case ControlKind::DefPushButton:
            made.atom = kButtonAtom;
            made.style |= BS_DEFPUSHBUTTON;
            break;
        case ControlKind::CheckBox:
            made.atom = kButtonAtom;
            made.style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::Edit:
            made.atom = kEditAtom;
            made.style |= EditStyle(control);
            made.exStyle = EditExStyle(control);
            break;
        case ControlKind::RichEdit:
            made.name = RICHEDIT_CLASSW;
            made.style |= EditStyle(control);
            made.exStyle = EditExStyle(control);
            break;
        case ControlKind::Static:
            made.atom = kStaticAtom;
            // Labels show file names too: an ampersand in one is a character, not a mnemonic.
            made.style |= Has(control, kStyleCenter) ? SS_CENTER : SS_LEFT;
            if (!Has(control, kStyleMnemonic)) made.style |= SS_NOPREFIX;
            break;
        case ControlKind::Progress:
            made.name = PROGRESS_CLASSW;
            if (Has(control, kStyleBorder)) made.style |= WS_BORDER;
            break;
    }
    return made;
}

std::uint32_t DialogStyleOf(const DialogTemplate& dialog) {
    // The template's font is the shell's dialog font; the host shows the window itself once
    // the dialog's initialisation has run.
    std::uint32_t style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    if (dialog.systemMenu) style |= WS_SYSMENU;
    return style;
}

std::uint32_t DialogExStyleOf(const DialogTemplate& dialog) {
    return dialog.showInTaskbar ? WS_EX_APPWINDOW : 0;
}

}  // namespace zem::platform::win32::ui
