#include "platform/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

#include "res/control_ids.h"

namespace zem::platform::qt {
namespace {

// An SD card with a download arrow, on a square of `size` pixels.
QPixmap DrawCardIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;

    // The card: a rounded rectangle with its top-right corner cut off.
    QPainterPath card;
    card.moveTo(3 * s, 1 * s);
    card.lineTo(10 * s, 1 * s);
    card.lineTo(13.5 * s, 4.5 * s);
    card.lineTo(13.5 * s, 15 * s);
    card.lineTo(3 * s, 15 * s);
    card.lineTo(2.5 * s, 14.5 * s);
    card.lineTo(2.5 * s, 1.5 * s);
    card.closeSubpath();
    painter.setPen(QPen(QColor(0x12, 0x3f, 0x7a), std::max(1.0, 0.8 * s)));
    painter.setBrush(QColor(0x2f, 0x74, 0xc8));
    painter.drawPath(card);

    // Contacts along the top edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xc2, 0x3a));
    for (int i = 0; i < 3; ++i) painter.drawRect(QRectF((4 + 2 * i) * s, 2 * s, 1.2 * s, 2.4 * s));

    // The arrow: bringing files down onto the card.
    QPainterPath arrow;
    arrow.moveTo(7 * s, 6 * s);
    arrow.lineTo(9 * s, 6 * s);
    arrow.lineTo(9 * s, 9.5 * s);
    arrow.lineTo(11 * s, 9.5 * s);
    arrow.lineTo(8 * s, 13 * s);
    arrow.lineTo(5 * s, 9.5 * s);
    arrow.lineTo(7 * s, 9.5 * s);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return pixmap;
}

}  // namespace

QIcon IconResource(int resourceId) {
    if (resourceId != res::IDR_MAINFRAME) return {};
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 24, 32, 48, 64}) made.addPixmap(DrawCardIcon(size));
        return made;
    }();
    return icon;
}

}  // namespace zem::platform::qt
