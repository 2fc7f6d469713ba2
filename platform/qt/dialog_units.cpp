#include "platform/qt/dialog_units.h"

#include <QFontMetricsF>

#include <cmath>

namespace zem::platform::qt {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    static const QString kAlphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(kAlphabet) / 52.0, std::ceil(metrics.height())};
}

int HorizontalPixels(const DialogBaseUnits& units, int dialogUnits) {
    return static_cast<int>(std::lround(dialogUnits * units.x / 4.0));
}

int VerticalPixels(const DialogBaseUnits& units, int dialogUnits) {
    return static_cast<int>(std::lround(dialogUnits * units.y / 8.0));
}

QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return {HorizontalPixels(units, x), VerticalPixels(units, y), HorizontalPixels(units, width),
            VerticalPixels(units, height)};
}

QSize DialogSizeToPixels(const DialogBaseUnits& units, int width, int height) {
    return {HorizontalPixels(units, width), VerticalPixels(units, height)};
}

}  // namespace zem::platform::qt
