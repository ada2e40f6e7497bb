/*
 * Turns text into a QR module grid and paints it. The constructor encodes the text with
 * libqrencode and keeps the modules row by row as booleans; paint scales that grid, together with
 * its quiet zone, into the largest square that fits the given rectangle. When encoding fails the
 * object stays null, and paint does nothing.
 */
#include "visitors/PassQrCode.h"

#include <QPainter>
#include <QPainterPath>
#include <qrencode.h>

#include <memory>

namespace kest {

PassQrCode::PassQrCode(const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest size that fits. The unique_ptr frees the QRcode
    // on every way out of the constructor.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return;
    m_width = code->width;
    m_modules.reserve(m_width * m_width);
    for (int i = 0; i < m_width * m_width; ++i)
        m_modules.append((code->data[i] & 1) != 0); // bit 0: dark module
}

void PassQrCode::paint(QPainter &painter, const QRectF &square) const
{
    if (isNull())
        return;
    const int side = m_width + 2 * kQuietZone;
    // A module is the smaller side divided by the width plus both quiet zones. For example, a
    // width of 25 gives 33 modules a side, so a 99-point square gives modules of 3 points.
    const qreal module = std::min(square.width(), square.height()) / side;
    const QPointF origin = square.topLeft() + QPointF(kQuietZone * module, kQuietZone * module);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < m_width; ++y) {
        // One rectangle per run of dark modules in a row.
        for (int x = 0; x < m_width;) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < m_width && dark(end, y))
                ++end;
            path.addRect(QRectF(origin.x() + x * module, origin.y() + y * module,
                                (end - x) * module, module));
            x = end;
        }
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The white background covers the quiet zone too. It is drawn from the top-left corner and is
    // only side × module wide, so in a rectangle that is not square the extra strip stays
    // unpainted.
    painter.drawRect(QRectF(square.topLeft(), QSizeF(side * module, side * module)));
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    painter.restore();
}

} // namespace kest
