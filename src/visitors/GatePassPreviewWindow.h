#pragma once

#include "visitors/GatePassSlip.h"

#include <QWidget>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;

namespace kest {

// frmGatePassPrint ("Gate Pass"): the printed pass as it will come out of the printer, page
// and all, opened by "Preview" on the slip window. It shows the same document that "Print"
// prints.
class GatePassPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GatePassPreviewWindow(QWidget *parent = nullptr);
    ~GatePassPreviewWindow() override;

    // Shows the pass of `slip`, replacing whatever was previewed before.
    void preview(const GatePassSlip &slip);
    const GatePassSlip &slip() const { return m_slip; }
    QPrintPreviewWidget *pages() const { return m_pages; }

private:
    GatePassSlip m_slip;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_pages;
};

} // namespace kest
