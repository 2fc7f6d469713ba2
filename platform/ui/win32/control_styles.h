// What the window system needs of one control of a dialog template: its class and its style
// bits. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog_template.h"

namespace zem::platform::win32::ui {

struct ControlClass {
    // A predefined class is named by its atom (button, edit, static); the others by name.
    std::uint16_t atom = 0;
    std::wstring name;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
};

ControlClass ControlClassOf(const ControlTemplate& control);

// The dialog's own style and extended style.
std::uint32_t DialogStyleOf(const DialogTemplate& dialog);
std::uint32_t DialogExStyleOf(const DialogTemplate& dialog);

}  // namespace zem::platform::win32::ui
