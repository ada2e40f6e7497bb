#pragma once

#include "reports/ReportPanel.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kest {

// frmEmployeeReport ("&Employee "): the visits made to one employee in a range of meeting
// dates. Only the id selects the visits; the names beside it are for the operator's eyes.
class EmployeeReportPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit EmployeeReportPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    // Refresh: the three names emptied; the id and the dates stay.
    void resetFields() override;

private:
    void fillIds();
    void showEmployeeNames();

    QComboBox *m_id;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QDateEdit *m_from;
    QDateEdit *m_to;
};

} // namespace kest
