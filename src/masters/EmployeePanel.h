#pragma once

#include "desk/Panel.h"
#include "masters/Employee.h"
#include "masters/MasterChanges.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kest {

// frmEmployeeInformation: adds, loads, updates and deletes one employee at a time, keyed by
// the employee id the operator types.
class EmployeePanel : public Panel
{
    Q_OBJECT
public:
    explicit EmployeePanel(DeskContext &ctx, QWidget *parent = nullptr);

    // "&Employee Master": the panel, emptied, with the focus in the id.
    void open() override;
    // Appends every department code to the department list (done once at program start).
    void appendDepartmentCodes();

    // Leaving the id: the stored employee with that id fills the fields.
    void loadEmployee();
    // Leaving the mail address: the department list is filled afresh.
    void refillDepartments();
    void add();
    void update();
    void remove();
    // Empties the fields and the department list; the focus stays where it is.
    void refresh();
    void exit();

    QComboBox *departmentList() const { return m_department; }

private:
    Employee typed() const;
    void reportFailure(const QString &text);
    // Shows why a change was refused or failed; false when it was made.
    bool refused(const MasterChanges::Result &result);

    QLineEdit *m_id;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QLineEdit *m_mailAddress;
    QComboBox *m_department;
    QPushButton *m_add;
    QPushButton *m_update;
    QPushButton *m_delete;
    QPushButton *m_refresh;
    QPushButton *m_exit;
};

} // namespace kest
