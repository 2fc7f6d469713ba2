#include "platform/ui/qt/icon_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace zem::platform::qt {
namespace {

QColor ToQColor(const IconColor& color) {
    return QColor(color.red, color.green, color.blue);
}

// The shapes on a square of `size` pixels.
QPixmap Draw(std::span<const IconShape> shapes, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = size / 16.0;
    for (const IconShape& shape : shapes) {
        if (shape.points.empty()) continue;
        QPainterPath path;
        path.moveTo(shape.points[0].x * scale, shape.points[0].y * scale);
        for (const IconPoint& point : shape.points.subspan(1))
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

QIcon IconPicture(const IconDrawing* drawing) {
    if (!drawing || drawing->shapes.empty()) return {};
    static std::map<const IconDrawing*, QIcon> painted;
    auto [at, made] = painted.try_emplace(drawing);
    if (made)
        for (int size : drawing->sizes) at->second.addPixmap(Draw(drawing->shapes, size));
    return at->second;
}

}  // namespace zem::platform::qt
