#include "platform/qt/icon_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

#include "res/app_icon.h"

namespace zem::platform::qt {
namespace {

QColor ToQColor(const res::IconColor& color) {
    return QColor(color.red, color.green, color.blue);
}

// The shapes on a square of `size` pixels.
QPixmap Draw(std::span<const res::IconShape> shapes, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = size / 16.0;
    for (const res::IconShape& shape : shapes) {
        QPainterPath path;
        path.moveTo(shape.points[0].x * scale, shape.points[0].y * scale);
        for (const res::IconPoint& point : shape.points.subspan(1))
            path.lineTo(point.x * scale, point.y * scale);
        path.closeSubpath();
        if (shape.outlineWidth > 0)
            painter.setPen(
                QPen(ToQColor(shape.outline), std::max(1.0, shape.outlineWidth * scale)));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(shape.fill));
        painter.drawPath(path);
    }
    return pixmap;
}

}  // namespace

QIcon IconResource(int resourceId) {
    const std::span<const res::IconShape> shapes = res::IconShapes(resourceId);
    if (shapes.empty()) return {};
    static const QIcon icon = [shapes] {
        QIcon made;
        for (int size : res::kMainIconSizes) made.addPixmap(Draw(shapes, size));
        return made;
    }();
    return icon;
}

}  // namespace zem::platform::qt
