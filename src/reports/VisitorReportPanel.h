#pragma once

#include "reports/ReportPanel.h"

class QComboBox;
class QDateEdit;

namespace kest {

// FrmVisitorWiseReport ("&Visitor "): the employees one visitor met in a range of meeting
// dates. The visitor is picked by name; the middle- and last-name lists follow the names before
// them.
class VisitorReportPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit VisitorReportPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // Shows the panel with every visitor first name in its list.
    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    // Refresh: the three name lists emptied and the first names listed again; the dates stay.
    void resetFields() override;

private:
    void fillFirstNames();
    void fillMiddleNames();
    void fillLastNames();

    QComboBox *m_firstName;
    QComboBox *m_middleName;
    QComboBox *m_lastName;
    QDateEdit *m_from;
    QDateEdit *m_to;
};

} // namespace kest
