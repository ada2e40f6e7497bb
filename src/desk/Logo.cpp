/*
 * Paints the desk's emblem into a square, transparent image of the requested size: a rounded
 * gradient tile, two posts joined by an arched band, and three bars across the gate. Every
 * coordinate, radius and pen width is a fraction of the side `s`, so the same drawing scales from
 * an icon to a printed pass.
 */
#include "desk/Logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kest {

QImage logoImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The rounded tile leaves the corners unpainted, so the image is cleared first to keep them
    // see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    QLinearGradient background(0, 0, 0, s);
    background.setColorAt(0, QColor(0x1f, 0x6f, 0x8b));
    background.setColorAt(1, QColor(0x15, 0x4a, 0x63));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    // The corner radius is 18% of the side: at size 100 the radius is 18 pixels.
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    // Two posts joined by an arch, and an open gate between them.
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    const qreal postWidth = s * 0.12;
    const qreal top = s * 0.36;
    const qreal bottom = s * 0.82;
    painter.drawRect(QRectF(s * 0.18, top, postWidth, bottom - top));
    painter.drawRect(QRectF(s * 0.70, top, postWidth, bottom - top));
    QPainterPath arch;
    // The arch is a closed band. The upper curve runs from the left post's outer edge to the right
    // post's outer edge (0.82 = 0.70 + 0.12), and the path comes back along a lower curve 0.08 s
    // further down.
    arch.moveTo(s * 0.18, top + s * 0.02);
    arch.cubicTo(s * 0.30, s * 0.10, s * 0.70, s * 0.10, s * 0.82, top + s * 0.02);
    arch.lineTo(s * 0.82, top + s * 0.10);
    arch.cubicTo(s * 0.70, s * 0.20, s * 0.30, s * 0.20, s * 0.18, top + s * 0.10);
    arch.closeSubpath();
    painter.drawPath(arch);

    QPen bar(QColor(0xf2, 0xb1, 0x34), s * 0.045, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(bar);
    // The bars sit at 48%, 59% and 70% of the height. At size 200 they fall at y = 96, 118 and 140
    // and run from x = 66 to 134, and the round caps reach half a pen width beyond those ends.
    for (int i = 0; i < 3; ++i) {
        const qreal y = s * (0.48 + 0.11 * i);
        painter.drawLine(QPointF(s * 0.33, y), QPointF(s * 0.67, y));
    }
    return image;
}

} // namespace kest
