#pragma once

#include "desk/Panel.h"

class QLineEdit;
class QPushButton;

namespace kest {

// frmDepartment: adds departments. Departments are never changed or deleted.
class DepartmentPanel : public Panel
{
    Q_OBJECT
public:
    explicit DepartmentPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // "&Department Master ": the panel with both fields emptied.
    void open() override;
    void add();

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
    QPushButton *m_add;
    QPushButton *m_exit;
};

} // namespace kest
