#pragma once

#include "reports/ReportPanel.h"

class QDateEdit;
class QPushButton;

namespace kest {

// Frame1 ("E&quipment"): the items visitors carried in, for the visits of a range of meeting
// dates that carried any.
class EquipmentReportPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit EquipmentReportPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;
    void print();
    // Both dates back to today.
    void refresh();

private:
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_print;
    QPushButton *m_refresh;
    QPushButton *m_exit;
};

} // namespace kest
