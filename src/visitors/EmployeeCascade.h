#pragma once

#include "masters/Employee.h"

#include <QObject>

class QComboBox;
class QEvent;
class QLineEdit;
class QSqlError;

namespace kest {

struct DeskContext;

// The entry panel's way to the employee to be met: leaving the purpose lists the
// departments, leaving the department its employees' first names, then the middle and last
// names, and leaving the last name brings the mail address, department name and id.
class EmployeeCascade : public QObject
{
    Q_OBJECT
public:
    struct Fields
    {
        QComboBox *purpose;
        QComboBox *department; // txtDeptName
        QComboBox *firstName; // txtEmpFirst
        QComboBox *middleName; // txtEmpMiddle
        QComboBox *lastName; // txtEmpLast
        QLineEdit *email; // txtEmail
        QLineEdit *departmentName; // txtDept
        QLineEdit *employeeId; // txtEmpID
    };

    EmployeeCascade(DeskContext &ctx, const Fields &fields, QObject *parent = nullptr);

    // Empties the four lists (items and text) and the employee's mail, department and id.
    void clearAll();
    // Empties the shown names (the lists keep their items), the mail and the department name.
    void clearShownEmployee();

    // The employee chosen in the Host field: the department list with its code chosen, the
    // first, middle and last name lists filled and chosen as the cascade fills them, then the
    // mail address, department name and id.
    void showEmployee(const Employee &employee);

    // Focus that leaves because another window came up (a message box) or a list opened is
    // not the user leaving the field.
    static bool userMovedFocus(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDepartments();
    void fillFirstNames();
    void fillMiddleNames();
    void fillLastNames();
    void fillContact();
    void lookUpById();
    bool failed(const QSqlError &error) const;

    DeskContext &m_ctx;
    Fields m_f;
};

} // namespace kest
