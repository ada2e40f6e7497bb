#include "visitors/GatePassDocument.h"

#include "desk/Logo.h"
#include "desk/Palette.h"
#include "desk/Titles.h"
#include "visitors/GatePassTexts.h"
#include "visitors/PassQrCode.h"
#include "visitors/Photo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace kest {

namespace {

using palette::kAmber;
using palette::kCaption;
using palette::kGrid;
using palette::kInk;
using palette::kNoteTint;
using palette::kNumberTint;
using palette::kRed;
using palette::kRule;
using palette::kTeal;
using palette::kTealLight;
using palette::kTint;

// Every size on the pass follows from the body text size, one "em" in device units, so the
// pass keeps its proportions from a slip roll to an A4 sheet.
struct Metrics
{
    qreal pointSize = 10;
    qreal em = 0;
    qreal pad = 0; // between the frame and the contents
    qreal width = 0; // width of the contents
    bool narrow = false; // slip roll: pass number on its own line, signatures one below the other
    qreal rowGap = 0; // room added between the fields where the page has it to spare
    qreal signRoom = 0; // room added above the signature lines
    qreal sectionGap = 0; // room added between heading, strip, fields and footer
};

Metrics metricsFor(qreal pointSize, const QRectF &page, const QPaintDevice &device)
{
    Metrics m;
    m.pointSize = pointSize;
    m.em = pointSize * device.logicalDpiY() / 72.0;
    m.pad = 1.3 * m.em;
    m.width = page.width() - 2 * m.pad;
    m.narrow = m.width < 30 * m.em;
    return m;
}

// Lays out the pass, and paints it when asked; laying out alone gives the height it needs.
class PassPainter
{
public:
    PassPainter(QPainter &painter, const GatePassSlip &slip, const Metrics &m, bool draw)
        : m_p(painter)
        , m_slip(slip)
        , m_m(m)
        , m_draw(draw)
        , m_em(m.em)
    {
    }

    // The pass with its frame, top-left corner at `origin`; returns the frame's height.
    qreal run(QPointF origin)
    {
        m_x = origin.x() + m_m.pad;
        qreal y = origin.y() + m_m.pad;
        const qreal gap = m_m.sectionGap;
        y = header(y);
        y = strip(y + 0.9 * m_em + gap);
        y = fields(y + 1.1 * m_em + gap);
        y = signatures(y + 0.6 * m_em + m_m.signRoom);
        y = footer(y + 1.2 * m_em + gap);
        const qreal height = y + m_m.pad - origin.y();
        if (m_draw) {
            const qreal pen = 0.1 * m_em;
            m_p.setPen(QPen(kTealLight, pen));
            m_p.setBrush(Qt::NoBrush);
            const QRectF frame(origin.x(), origin.y(), m_m.width + 2 * m_m.pad, height);
            m_p.drawRoundedRect(frame.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 0.9 * m_em,
                                0.9 * m_em);
        }
        return height;
    }

    // Where spare room is shared out: the field rows and item lines, and the gaps between
    // heading, strip, fields and footer.
    static constexpr int kStretchRows = 5 + kItemSlots;
    static constexpr int kSections = 3;

private:
    QFont font(qreal ems, bool bold = false, bool italic = false) const
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        // No ligatures: "Official" must stay six letters for anyone searching the PDF.
        f.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
        f.setPointSizeF(m_m.pointSize * ems);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }

    QFontMetricsF metrics(const QFont &f) const { return QFontMetricsF(f, m_p.device()); }
    qreal textWidth(const QString &text, const QFont &f) const
    {
        return metrics(f).horizontalAdvance(text);
    }

    // Text wrapped into `width` at (x, y); returns its height. Long words break anywhere
    // rather than run off the pass.
    qreal paragraph(const QString &text, const QFont &f, const QColor &color, qreal x, qreal y,
                    qreal width, Qt::Alignment align = Qt::AlignLeft, bool paint = true)
    {
        QTextLayout layout(text, f, m_p.device());
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        if (m_draw && paint && !text.isEmpty()) {
            m_p.setPen(color);
            layout.draw(&m_p, QPointF(x, y));
        }
        return std::max(height, metrics(f).height());
    }
    qreal measure(const QString &text, const QFont &f, qreal width)
    {
        return paragraph(text, f, {}, 0, 0, width, Qt::AlignLeft, false);
    }

    void line(qreal x1, qreal y1, qreal x2, qreal y2, const QColor &color, qreal thickness,
              Qt::PenStyle style = Qt::SolidLine)
    {
        if (!m_draw)
            return;
        m_p.setPen(QPen(color, thickness, style, Qt::FlatCap));
        m_p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    void box(const QRectF &rect, const QColor &fill, const QColor &border = {})
    {
        if (!m_draw)
            return;
        m_p.setPen(border.isValid() ? QPen(border, 0.07 * m_em) : QPen(Qt::NoPen));
        m_p.setBrush(fill);
        m_p.drawRoundedRect(rect, 0.5 * m_em, 0.5 * m_em);
        m_p.setBrush(Qt::NoBrush);
    }

    // Logo, "Visitor Pass", "Not Transferable" and the pass number in its tinted box, then
    // the double rule under them.
    qreal header(qreal y)
    {
        const QFont title = font(m_m.narrow ? 1.9 : 2.3, true);
        const QFont stamp = font(1.0, true, true);
        const QFont numberCaption = font(0.85);
        const QString passNumber = m_slip.passNumberText();
        const qreal captionWidth = textWidth(gatepass::shown(gatepass::kPassNo), numberCaption);
        const qreal logo = (m_m.narrow ? 3.6 : 4.6) * m_em;
        // The number is the one thing read from across the desk: it never wraps; a very long
        // one is set smaller instead.
        const qreal numberRoom =
            m_m.narrow ? m_m.width - captionWidth - 1.6 * m_em : 0.4 * m_m.width - 1.8 * m_em;
        QFont number = font(m_m.narrow ? 2.0 : 2.5, true);
        if (textWidth(passNumber, number) > numberRoom)
            number.setPointSizeF(number.pointSizeF() * numberRoom / textWidth(passNumber, number));
        const qreal numberWidth = textWidth(passNumber, number) + 0.1 * m_em;

        qreal boxWidth = 0;
        if (!m_m.narrow)
            boxWidth = std::max(captionWidth, numberWidth) + 1.8 * m_em;
        // The code the gate scans sits beside the number on a sheet, under it on a slip roll.
        const PassQrCode code(m_slip.passCode);
        const qreal codeSide = code.isNull() ? 0
            : m_m.narrow                     ? std::min(0.5 * m_m.width, 10 * m_em)
                                             : 5.5 * m_em;
        const qreal codeRoom = !m_m.narrow && codeSide > 0 ? codeSide + 0.8 * m_em : 0;
        const qreal titleX = m_x + logo + 0.9 * m_em;
        const qreal titleWidth =
            m_m.width - logo - 0.9 * m_em - (boxWidth > 0 ? boxWidth + 0.8 * m_em : 0) - codeRoom;
        const qreal titleHeight = measure(gatepass::shown(gatepass::kTitle), title, titleWidth);
        // A reprint says so beside the stamp, so two slips of one visit are told apart.
        const QString stampText = m_slip.copyNumber > 0
            ? gatepass::shown(gatepass::kNotTransferable) + QStringLiteral("   ")
                + m_slip.copyMark()
            : gatepass::shown(gatepass::kNotTransferable);
        const qreal stampHeight = measure(stampText, stamp, titleWidth);
        const qreal headHeight =
            std::max({logo, titleHeight + stampHeight, m_m.narrow ? 0.0 : codeSide});
        if (m_draw) {
            const int pixels = std::clamp(int(logo), 64, 512);
            m_p.drawImage(QRectF(m_x, y + (headHeight - logo) / 2, logo, logo), logoImage(pixels));
        }
        const qreal titleY = y + (headHeight - titleHeight - stampHeight) / 2;
        paragraph(gatepass::shown(gatepass::kTitle), title, kTeal, titleX, titleY, titleWidth);
        paragraph(stampText, stamp, kRed, titleX, titleY + titleHeight, titleWidth);

        if (!m_m.narrow) {
            const QRectF numberBox(m_x + m_m.width - boxWidth, y, boxWidth, headHeight);
            box(numberBox, kNumberTint);
            const qreal captionHeight = metrics(numberCaption).height();
            const qreal numberHeight = metrics(number).height();
            const qreal top = y + (headHeight - captionHeight - numberHeight) / 2;
            paragraph(gatepass::shown(gatepass::kPassNo), numberCaption, kTeal, numberBox.x(), top,
                      boxWidth, Qt::AlignHCenter);
            paragraph(passNumber, number, kInk, numberBox.x(), top + captionHeight, boxWidth,
                      Qt::AlignHCenter);
            if (m_draw && codeSide > 0)
                code.paint(m_p,
                           QRectF(numberBox.x() - codeRoom, y + (headHeight - codeSide) / 2,
                                  codeSide, codeSide));
            y += headHeight;
        } else {
            // On a slip roll the number gets a line of its own, caption and number side by side.
            y += headHeight + 0.6 * m_em;
            const QFontMetricsF captionMetrics = metrics(numberCaption);
            const QFontMetricsF numberMetrics = metrics(number);
            const qreal numberHeight = numberMetrics.height();
            const qreal boxHeight = numberHeight + 0.5 * m_em;
            box(QRectF(m_x, y, m_m.width, boxHeight), kNumberTint);
            const qreal left = m_x + (m_m.width - captionWidth - 0.5 * m_em - numberWidth) / 2;
            const qreal numberTop = y + 0.25 * m_em;
            paragraph(gatepass::shown(gatepass::kPassNo), numberCaption, kTeal, left,
                      numberTop + numberMetrics.ascent() - captionMetrics.ascent(),
                      captionWidth + 0.1 * m_em);
            paragraph(passNumber, number, kInk, left + captionWidth + 0.5 * m_em, numberTop,
                      numberWidth);
            y += boxHeight;
            if (codeSide > 0) {
                y += 0.5 * m_em;
                if (m_draw)
                    code.paint(m_p,
                               QRectF(m_x + (m_m.width - codeSide) / 2, y, codeSide, codeSide));
                y += codeSide;
            }
        }
        y += 0.6 * m_em;
        line(m_x, y, m_x + m_m.width, y, kTeal, 0.16 * m_em);
        y += 0.16 * m_em;
        line(m_x, y + 0.05 * m_em, m_x + m_m.width, y + 0.05 * m_em, kAmber, 0.1 * m_em);
        return y + 0.1 * m_em;
    }

    // Date, time in, time out (written in at the gate) and card number in tinted cells.
    qreal strip(qreal y)
    {
        const QFont caption = font(0.8);
        const QFont value = font(1.1, true);
        const std::pair<QString, QString> cells[] = {
            {gatepass::shown(gatepass::kDate), m_slip.date},
            {gatepass::shown(gatepass::kTimeIn), m_slip.timeIn},
            {gatepass::shown(gatepass::kTimeOut), QString()},
            {gatepass::shown(gatepass::kCardNo), m_slip.visitorCardNumber},
        };
        const int count = int(std::size(cells));
        // Four cells across where they fit, else two, else one: a date is never broken.
        qreal need = 0;
        for (const auto &cell : cells)
            need = std::max({need, textWidth(cell.first, caption), textWidth(cell.second, value)});
        need += 1.3 * m_em;
        int columns = count;
        while (columns > 1 && need > m_m.width / columns)
            columns /= 2;
        const qreal cellWidth = m_m.width / columns;
        const qreal inner = cellWidth - 1.2 * m_em;
        const qreal captionHeight = metrics(caption).height();
        const int rows = (count + columns - 1) / columns;

        qreal rowHeights[4] = {};
        for (int i = 0; i < count; ++i) {
            // The time out is written by hand: it gets a roomy blank.
            const qreal valueHeight =
                std::max(measure(cells[i].second, value, inner), 1.5 * metrics(value).height());
            rowHeights[i / columns] =
                std::max(rowHeights[i / columns],
                         0.45 * m_em + captionHeight + 0.1 * m_em + valueHeight + 0.35 * m_em);
        }
        qreal total = 0;
        for (int r = 0; r < rows; ++r)
            total += rowHeights[r];
        box(QRectF(m_x, y, m_m.width, total), kTint, kGrid);

        qreal rowTop = y;
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                line(m_x, rowTop, m_x + m_m.width, rowTop, kGrid, 0.06 * m_em);
            for (int c = 0; c < columns && r * columns + c < count; ++c) {
                const auto &cell = cells[r * columns + c];
                const qreal left = m_x + c * cellWidth;
                if (c > 0)
                    line(left, rowTop + 0.35 * m_em, left, rowTop + rowHeights[r] - 0.35 * m_em,
                         kGrid, 0.06 * m_em);
                const qreal captionTop = rowTop + 0.45 * m_em;
                paragraph(cell.first, caption, kCaption, left + 0.6 * m_em, captionTop, inner);
                const qreal valueTop = captionTop + captionHeight + 0.1 * m_em;
                if (cell.second.isEmpty()) {
                    const qreal base = rowTop + rowHeights[r] - 0.55 * m_em;
                    line(left + 0.6 * m_em, base, left + cellWidth - 0.6 * m_em, base, kRule,
                         0.05 * m_em, Qt::DotLine);
                } else {
                    paragraph(cell.second, value, kInk, left + 0.6 * m_em, valueTop, inner);
                }
            }
            rowTop += rowHeights[r];
        }
        return y + total;
    }

    // The ruled fields of the visit, the photo beside them (above them on a slip roll).
    qreal fields(qreal y)
    {
        const QFont caption = font(0.92);
        const QFont value = font(1.08, true);
        const QFont itemNumber = font(0.95);
        const std::pair<QString, QString> rows[] = {
            {gatepass::shown(gatepass::kVisitorName), m_slip.visitorName()},
            {gatepass::shown(gatepass::kCompany), m_slip.company},
            {gatepass::shown(gatepass::kToSee), m_slip.employeeName()},
            {gatepass::shown(gatepass::kDepartment), m_slip.department},
            {gatepass::shown(gatepass::kPurpose), m_slip.purpose},
        };

        qreal fieldWidth = m_m.width;
        qreal photoBottom = y;
        if (!m_slip.photo.isNull()) {
            qreal photoWidth = m_m.narrow ? std::min(0.45 * m_m.width, 9 * m_em)
                                          : std::min(8.5 * m_em, 0.26 * m_m.width);
            const qreal photoHeight = photoWidth * 4 / 3;
            const qreal photoX =
                m_m.narrow ? m_x + (m_m.width - photoWidth) / 2 : m_x + m_m.width - photoWidth;
            photo(QRectF(photoX, y, photoWidth, photoHeight));
            if (m_m.narrow)
                y += photoHeight + 0.9 * m_em;
            else
                fieldWidth -= photoWidth + 1.2 * m_em;
            photoBottom = y + (m_m.narrow ? 0 : photoHeight);
        }

        qreal captionColumn = textWidth(gatepass::shown(gatepass::kItems), caption);
        for (const auto &row : rows)
            captionColumn = std::max(captionColumn, textWidth(row.first, caption));
        captionColumn += 0.7 * m_em;
        const bool stacked = captionColumn > 0.4 * fieldWidth;
        const qreal valueX = stacked ? m_x : m_x + captionColumn;
        const qreal valueWidth = m_x + fieldWidth - valueX;
        const qreal shift = metrics(value).ascent() - metrics(caption).ascent();
        const qreal gap = 0.55 * m_em + m_m.rowGap;

        // One ruled line: its caption (if any) beside or above, its text on the rule.
        auto ruled = [&](const QString &label, const QString &text, qreal x, qreal width) {
            if (!label.isEmpty()) {
                if (stacked) {
                    y += paragraph(label, caption, kCaption, m_x, y, fieldWidth) + 0.05 * m_em;
                } else {
                    paragraph(label, caption, kCaption, m_x, y + shift, captionColumn);
                }
            }
            const qreal height = paragraph(text, value, kInk, x, y, width);
            y += height + 0.18 * m_em;
            line(x, y, m_x + fieldWidth, y, kRule, 0.05 * m_em);
            y += gap;
        };

        for (const auto &row : rows)
            ruled(row.first, row.second, valueX, valueWidth);

        const qreal numberWidth = textWidth(QStringLiteral("0. "), itemNumber);
        for (int i = 0; i < kItemSlots; ++i) {
            const QString label = i == 0 ? gatepass::shown(gatepass::kItems) : QString();
            if (stacked && !label.isEmpty())
                y += paragraph(label, caption, kCaption, m_x, y, fieldWidth) + 0.05 * m_em;
            paragraph(QStringLiteral("%1.").arg(i + 1), itemNumber, kCaption, valueX,
                      y + metrics(value).ascent() - metrics(itemNumber).ascent(), numberWidth);
            const QString item = m_slip.items.value(i);
            ruled(stacked ? QString() : label, item, valueX + numberWidth,
                  valueWidth - numberWidth);
        }
        return std::max(y - gap, photoBottom);
    }

    void photo(const QRectF &target)
    {
        if (!m_draw)
            return;
        // Cropped to the pass's portrait shape, and no larger than the page needs.
        const QImage picture = photoForBox(m_slip.photo, target.size().toSize());
        m_p.drawImage(target, picture);
        m_p.setPen(QPen(kRule, 0.06 * m_em));
        m_p.drawRect(target);
    }

    // Room to sign above two lines, "Signature of Official (s) Visited" and "Receptionist".
    qreal signatures(qreal y)
    {
        const QFont caption = font(0.9);
        const qreal room = 3.2 * m_em;
        const QString labels[] = {gatepass::shown(gatepass::kOfficialSignature),
                                  gatepass::shown(gatepass::kReceptionist)};
        if (m_m.narrow) {
            for (const QString &label : labels) {
                y += room;
                line(m_x, y, m_x + m_m.width, y, kInk, 0.06 * m_em);
                y += 0.25 * m_em;
                y += paragraph(label, caption, kCaption, m_x, y, m_m.width, Qt::AlignHCenter);
            }
            return y;
        }
        y += room;
        const qreal columnWidth = (m_m.width - 3 * m_em) / 2;
        qreal height = 0;
        for (int i = 0; i < 2; ++i) {
            const qreal left = m_x + i * (columnWidth + 3 * m_em);
            line(left, y, left + columnWidth, y, kInk, 0.06 * m_em);
            height = std::max(height,
                              paragraph(labels[i], caption, kCaption, left, y + 0.25 * m_em,
                                        columnWidth, Qt::AlignHCenter));
        }
        return y + 0.25 * m_em + height;
    }

    // "Pass to be returned at the Gate" in its band, and the credit line.
    qreal footer(qreal y)
    {
        const QFont note = font(1.05, true);
        const QFont credit = font(0.68);
        const qreal noteHeight =
            measure(gatepass::shown(gatepass::kReturnAtGate), note, m_m.width - 1.2 * m_em);
        const qreal bandHeight = noteHeight + 0.8 * m_em;
        box(QRectF(m_x, y, m_m.width, bandHeight), kNoteTint, kAmber);
        paragraph(gatepass::shown(gatepass::kReturnAtGate), note, kTeal, m_x + 0.6 * m_em,
                  y + 0.4 * m_em, m_m.width - 1.2 * m_em, Qt::AlignHCenter);
        y += bandHeight + 0.5 * m_em;
        y += paragraph(gatepass::shown(gatepass::kCredit).arg(kVersion), credit, kCaption, m_x, y,
                       m_m.width, Qt::AlignHCenter);
        return y;
    }

    QPainter &m_p;
    const GatePassSlip &m_slip;
    const Metrics &m_m;
    const bool m_draw;
    const qreal m_em;
    qreal m_x = 0;
};

} // namespace

GatePassDocument::GatePassDocument(GatePassSlip slip)
    : m_slip(std::move(slip))
{
}

void GatePassDocument::paint(QPainter &painter, const QRectF &page) const
{
    const QPaintDevice &device = *painter.device();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Body text by the page's width: about 9.5 pt on A5, 13.5 pt on A4, 8 pt on a slip roll.
    const qreal widthMm = page.width() * 25.4 / device.logicalDpiX();
    qreal pointSize = std::clamp(widthMm * 0.072, 8.0, 13.5);
    Metrics m = metricsFor(pointSize, page, device);
    qreal height = PassPainter(painter, m_slip, m, false).run(page.topLeft());
    // A page too short for the pass gets smaller text, never a second page.
    for (int attempt = 0; attempt < 8 && height > page.height(); ++attempt) {
        pointSize *= page.height() / height * 0.98;
        m = metricsFor(pointSize, page, device);
        height = PassPainter(painter, m_slip, m, false).run(page.topLeft());
    }

    if (height > page.height()) {
        const qreal scale = page.height() / height;
        painter.translate(page.left() + page.width() * (1 - scale) / 2, page.top());
        painter.scale(scale, scale);
        PassPainter(painter, m_slip, m, true).run(QPointF(0, 0));
        painter.restore();
        return;
    }

    // Spare room on a sheet goes between the fields and above the signatures, up to the
    // proportions of a sheet of paper; a slip roll's pass stays as short as it can.
    if (!m.narrow) {
        const qreal target = std::min(page.height(), page.width() * 1.45);
        const qreal spare = std::max<qreal>(0, target - height);
        m.rowGap = std::min(spare * 0.5 / PassPainter::kStretchRows, 1.2 * m.em);
        m.signRoom = std::min(spare - m.rowGap * PassPainter::kStretchRows, 6 * m.em);
        m.sectionGap = std::min((spare - m.rowGap * PassPainter::kStretchRows - m.signRoom)
                                    / PassPainter::kSections,
                                1.5 * m.em);
    }
    PassPainter(painter, m_slip, m, true).run(page.topLeft());
    painter.restore();
}

bool GatePassDocument::paintOn(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter starts at the corner of the printable area.
    const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    paint(painter, QRectF(QPointF(0, 0), QSizeF(paintRect.size())));
    return painter.end();
}

bool GatePassDocument::writePdf(const QString &path, const QPageLayout &layout) const
{
    QPdfWriter writer(path);
    writer.setPageLayout(layout);
    writer.setTitle(tr("Gate Pass %1").arg(m_slip.passNumberText()));
    writer.setCreator(titleVersion().trimmed());
    return paintOn(writer);
}

QPageLayout GatePassDocument::defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(8, 8, 8, 8),
                       QPageLayout::Millimeter);
}

} // namespace kest
