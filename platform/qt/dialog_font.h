// The font a dialog template names, on this desktop. Window thread only.
#pragma once

#include <QFont>

#include <string>

namespace zem::platform::qt {

// "MS Shell Dlg" (and the other Windows dialog faces) stand for the desktop's sans font;
// another installed family is taken as named. The size stays in points. Families that cover
// Japanese follow as fallbacks, so that Japanese captions never show empty boxes.
QFont DialogFont(const std::string& faceName, int points);

}  // namespace zem::platform::qt
