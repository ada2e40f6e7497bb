#pragma once

#include "reports/ReportPanel.h"

class QComboBox;

namespace kest {

// frmGatepassReport ("&GatePass"): the visits of a range of gate pass numbers. The lists offer
// the latest numbers and, for To, the numbers from the From number up, a bounded number of
// them; any stored number can also be typed.
class GatePassReportPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit GatePassReportPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    // Refresh: both lists emptied.
    void resetFields() override;

private:
    void fillFromList();
    void fillToList();

    QComboBox *m_from;
    QComboBox *m_to;
};

} // namespace kest
