#pragma once

#include "visitors/GatePassSlip.h"

#include <QWidget>

class QPrinter;

namespace kest {

// frmGatePassPrint (caption "Gate Pass"): the printable layout of a gate pass. It shows the
// slip as it will be printed and prints it as one page, with real text, on any QPrinter.
class GatePassPrintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GatePassPrintWindow(QWidget *parent = nullptr);

    // Fills the layout's fields (lblGatePass, lbldat, txtvisname, txtempnam, txtpurpose,
    // txtTimeIn, txtitem1..3, lblvisitorcardno) from the slip.
    void fill(const GatePassSlip &slip);
    const GatePassSlip &slip() const { return m_slip; }

    // Prints the filled layout as one page. False when the printer cannot be started (no
    // printer, unwritable PDF file); nothing is retried or reported here.
    bool printTo(QPrinter &printer) const;
    // The same page written to a PDF file.
    bool saveAsPdf(const QString &path) const;

private:
    GatePassSlip m_slip;
};

} // namespace kest
