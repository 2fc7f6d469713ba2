// Icons painted from their drawings. Window thread only.
#pragma once

#include <QIcon>

#include "platform/icon_drawing.h"

namespace zem::platform::qt {

// The drawing painted at each of its sizes, made once per drawing; a null icon without one.
QIcon IconPicture(const IconDrawing* drawing);

}  // namespace zem::platform::qt
