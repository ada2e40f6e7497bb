#pragma once

#include "app/Panel.h"

class QComboBox;

namespace kest {

// frmEmployeeInformation: the employee master.
class EmployeePanel : public Panel
{
    Q_OBJECT
public:
    explicit EmployeePanel(DeskContext &ctx, QWidget *parent = nullptr);

    // Appends every department code to the department list (done once at program start).
    void appendDepartmentCodes();

    QComboBox *departmentList() const { return m_deptCode; }

private:
    QComboBox *m_deptCode;
};

} // namespace kest
