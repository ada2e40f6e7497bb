#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace kest {

// A QR code as its square of modules, made by libqrencode, and painted as one filled path so a
// printed or rendered code has no seams between its modules.
class PassQrCode
{
public:
    // Encodes `text` (medium error correction: a creased or stained pass still reads). Null
    // for an empty text or one the library refuses.
    explicit PassQrCode(const QString &text);

    bool isNull() const { return m_width == 0; }
    // Modules per side, without the quiet zone.
    int width() const { return m_width; }
    bool dark(int x, int y) const { return m_modules.at(y * m_width + x); }

    // The code with its quiet zone (four modules of white on every side) filling `square`.
    void paint(QPainter &painter, const QRectF &square) const;

    static constexpr int kQuietZone = 4;

private:
    int m_width = 0;
    QList<bool> m_modules;
};

} // namespace kest
