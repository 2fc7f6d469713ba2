// A dialog described as data: what a resource script holds for a dialog, in dialog units.
// res/ provides the program's templates; every UI implementation builds its windows from them.
#pragma once

#include <string>
#include <vector>

namespace zem::platform {

enum class ControlKind {
    PushButton,
    DefPushButton,
    Edit,
    Static,
    CheckBox,  // automatic check box
    Progress,
    RichEdit,
};

// Style bits; only those the program's templates use.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleMultiline = 1u << 0,
    kStyleBorder = 1u << 1,
    kStyleVScroll = 1u << 2,
    kStyleAutoHScroll = 1u << 3,
    kStylePassword = 1u << 4,
    kStyleReadOnly = 1u << 5,
    kStyleTabStop = 1u << 6,
    kStyleHidden = 1u << 7,    // not visible at start
    kStyleCenter = 1u << 8,    // centred text
    kStyleDisabled = 1u << 9,  // disabled at start
    kStyleWantReturn = 1u << 10,
    // A label whose "&" marks the keyboard shortcut of the next tab stop in template order;
    // in any other label an ampersand is only a character (file names, outside text).
    kStyleMnemonic = 1u << 11,
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    unsigned style = kStyleNone;
};

struct DialogTemplate {
    int id = 0;
    int width = 0, height = 0;  // dialog units
    std::string caption;
    std::string fontName = "MS Shell Dlg";
    int fontPoints = 8;
    bool showInTaskbar = false;
    bool systemMenu = false;                // without it there is no close box
    std::vector<ControlTemplate> controls;  // template order is tab order

    const ControlTemplate* Find(int controlId) const {
        for (const auto& c : controls)
            if (c.id == controlId) return &c;
        return nullptr;
    }
};

}  // namespace zem::platform
