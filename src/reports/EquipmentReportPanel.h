#pragma once

#include "reports/ReportPanel.h"

class QDateEdit;

namespace kest {

// Frame1 ("E&quipment"): the items visitors carried in, for the visits of a range of meeting
// dates that carried any.
class EquipmentReportPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit EquipmentReportPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    // Refresh: both dates back to today.
    void resetFields() override;

private:
    QDateEdit *m_from;
    QDateEdit *m_to;
};

} // namespace kest
