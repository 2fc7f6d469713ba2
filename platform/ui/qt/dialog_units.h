// Dialog units to pixels, from the dialog font's metrics as the Windows dialog manager does it:
// a horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height. Window thread only (font metrics need the application).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace zem::platform::qt {

struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

// The average is that of the 52 Latin letters rounded to whole pixels, and the height the
// font's line height, as Windows takes them.
DialogBaseUnits BaseUnitsOf(const QFont& font);

int HorizontalPixels(const DialogBaseUnits& units, int dialogUnits);
int VerticalPixels(const DialogBaseUnits& units, int dialogUnits);
QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);
QSize DialogSizeToPixels(const DialogBaseUnits& units, int width, int height);

}  // namespace zem::platform::qt
