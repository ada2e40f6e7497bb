#include "visitors/GatePassPrintWindow.h"

#include <QPrinter>

namespace kest {

GatePassPrintWindow::GatePassPrintWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmGatePassPrint"));
    setWindowTitle(QStringLiteral("Gate Pass"));
}

void GatePassPrintWindow::fill(const GatePassSlip &slip) { m_slip = slip; }

bool GatePassPrintWindow::printTo(QPrinter &printer) const
{
    Q_UNUSED(printer)
    return false;
}

bool GatePassPrintWindow::saveAsPdf(const QString &path) const
{
    Q_UNUSED(path)
    return false;
}

} // namespace kest
