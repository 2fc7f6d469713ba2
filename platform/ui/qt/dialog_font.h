// The font a dialog template names, on this desktop. Window thread only.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>

namespace zem::platform::qt {

// "MS Shell Dlg" (and the other Windows dialog faces) stand for the desktop's sans font in the
// user's interface language, as on Windows, where a Japanese system shows dialogs in its own
// Gothic face: for Japanese (0x0411) an installed Japanese sans family, otherwise the
// desktop's sans. Another installed family is taken as named. The size stays in points.
// Families with Japanese glyphs always follow as fallbacks, so no caption shows empty boxes.
QFont DialogFont(const std::string& faceName, int points, std::uint16_t languageId);

}  // namespace zem::platform::qt
