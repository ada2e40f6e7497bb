#pragma once

#include "data/Sql.h"
#include "masters/Employee.h"

#include <QSqlDatabase>

namespace kest {

// What the employee and department masters do with what was typed: the checks before a change,
// then the change. Each answer is done, refused by a check, or a database failure (DbResult).
class MasterChanges
{
public:
    // `user`: who is named in the audit entries of the changes.
    explicit MasterChanges(QSqlDatabase db, QString user = {});

    enum class Refusal {
        InvalidMail, // the mail address fails the check
        InvalidEntry, // an empty key, a key already stored (whatever its letter case), or an
                      // Update without a department
        UnknownId, // no employee has that id
    };
    using Result = DbResult<void, Refusal>;

    // Adds an employee: the mail address is checked first, then the id.
    Result addEmployee(const Employee &employee) const;
    // Changes the employee of employee.id (any letter case), checking the mail address as Add does,
    // and refusing an empty department.
    Result updateEmployee(const Employee &employee) const;
    Result removeEmployee(const QString &id) const;
    // Adds a department.
    Result addDepartment(const QString &code, const QString &name) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
