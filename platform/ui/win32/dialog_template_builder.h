// A dialog template turned into the window system's extended in-memory form
// (DLGTEMPLATEEX and one DLGITEMTEMPLATEEX per control), ready for CreateDialogIndirectParamW.
// Positions and sizes stay in dialog units of the template's font; the system converts them.
// Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog_template.h"

namespace zem::platform::win32::ui {

// The words of the template; the vector's storage is DWORD-aligned as the system requires.
std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate& dialog);

}  // namespace zem::platform::win32::ui
