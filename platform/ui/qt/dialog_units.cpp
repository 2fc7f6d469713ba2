#include "platform/ui/qt/dialog_units.h"

#include <QFontMetrics>

namespace zem::platform::qt {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    static const QString kAlphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return {(metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2, metrics.height()};
}

namespace {

// value * numerator / denominator rounded half away from zero, as MulDiv does.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

int HorizontalPixels(const DialogBaseUnits& units, int dialogUnits) {
    return MulDiv(dialogUnits, units.x, 4);
}

int VerticalPixels(const DialogBaseUnits& units, int dialogUnits) {
    return MulDiv(dialogUnits, units.y, 8);
}

QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return {HorizontalPixels(units, x), VerticalPixels(units, y), HorizontalPixels(units, width),
            VerticalPixels(units, height)};
}

QSize DialogSizeToPixels(const DialogBaseUnits& units, int width, int height) {
    return {HorizontalPixels(units, width), VerticalPixels(units, height)};
}

}  // namespace zem::platform::qt
