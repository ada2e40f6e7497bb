#pragma once

#include "reports/Report.h"

#include <QCoreApplication>
#include <QPageLayout>

class QPagedPaintDevice;

namespace kest {

// A printed report: on the first page its title and the version caption, on every page the
// column headings, one detail line per row (a long value wraps inside its column, never cut)
// and "Page n of m" at the foot, and after the last row the credit line. Everything is set in
// one fixed-pitch font and stays text, so a saved PDF can be searched. Any number of rows is
// spread over as many pages as it needs; a row taller than a page runs on over the next pages.
// Nothing is ever printed over the page number.
class ReportDocument
{
    Q_DECLARE_TR_FUNCTIONS(ReportDocument)
public:
    explicit ReportDocument(Report report);

    const Report &report() const { return m_report; }

    // Paints every page on a printer or PDF writer, inside its printable area, on the device's
    // own page layout. The number of pages; 0 when the device cannot be started (no printer, a
    // file that cannot be written).
    int paintOn(QPagedPaintDevice &device) const;

    // Writes the report as a PDF. False when the file cannot be written.
    bool writePdf(const QString &path, const QPageLayout &layout = defaultPageLayout()) const;

    // A4 landscape with 12 mm margins: room for every column of the widest layout.
    static QPageLayout defaultPageLayout();

    // The fixed-pitch font of every report.
    static QString fontFamily();

private:
    Report m_report;
};

} // namespace kest
