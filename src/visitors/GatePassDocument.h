#pragma once

#include "visitors/GatePassSlip.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QRectF>

class QPagedPaintDevice;
class QPainter;

namespace kest {

// The printed gate pass: one page with the logo, the heading, the pass number, the ruled
// fields of the visit, the signature lines and the return note. It is laid out by the width
// of the page it is given, so the same pass reads well on A4, A5 and an 80 mm slip roll; a
// page too short for it gets a smaller pass, never a second page. Text stays text, so the
// printed PDF can be searched.
class GatePassDocument
{
    Q_DECLARE_TR_FUNCTIONS(GatePassDocument)
public:
    explicit GatePassDocument(GatePassSlip slip);

    // Paints the pass into `page`, given in the painter's device units with no transform set.
    void paint(QPainter &painter, const QRectF &page) const;

    // Paints the pass as one page on a printer or PDF writer, inside its printable area. False
    // when the device cannot be started (no printer, a file that cannot be written).
    bool paintOn(QPagedPaintDevice &device) const;

    // Writes the pass as a one-page PDF. False when the file cannot be written.
    bool writePdf(const QString &path, const QPageLayout &layout = defaultPageLayout()) const;

    // A5 portrait with 8 mm margins: the size a pass is saved in.
    static QPageLayout defaultPageLayout();

private:
    GatePassSlip m_slip;
};

} // namespace kest
