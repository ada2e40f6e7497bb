#pragma once

#include "visitors/GatePassSlip.h"

#include <QWidget>

class QGridLayout;
class QLabel;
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
    QWidget *buildHeader();
    QWidget *buildStrip();
    QWidget *buildFields();
    QWidget *buildSignatures();
    QLabel *value(const QString &name, QWidget *parent);
    void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *field);

    GatePassSlip m_slip;
    QLabel *m_passNumber = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_timeIn = nullptr;
    QLabel *m_cardNumber = nullptr;
    QLabel *m_visitorName = nullptr;
    QLabel *m_company = nullptr;
    QLabel *m_employeeName = nullptr;
    QLabel *m_department = nullptr;
    QLabel *m_purpose = nullptr;
    QLabel *m_items[3] = {};
    QLabel *m_photo = nullptr;
};

} // namespace kest
