#pragma once

#include "reports/ReportPanel.h"

class QDateEdit;

namespace kest {

// frmExpectedArrived (Report > "E&xpected and Arrived"): the visits announced for a range of
// days and what became of each, in the report window (Print, PDF, CSV).
class ExpectedArrivedPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit ExpectedArrivedPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    void resetFields() override;

private:
    QDateEdit *m_from;
    QDateEdit *m_to;
};

} // namespace kest
