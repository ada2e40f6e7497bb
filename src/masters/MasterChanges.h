#pragma once

#include "data/Sql.h"
#include "masters/Employee.h"

#include <QSqlDatabase>

namespace kest {

// What the employee and department masters do with what was typed: the checks before a change,
// the change, and an answer that tells a refused entry from a database failure.
class MasterChanges
{
public:
    explicit MasterChanges(QSqlDatabase db);

    enum class Outcome {
        Done,
        InvalidMail,  // the mail address fails the check
        InvalidEntry, // an empty key, a key already stored (whatever its letter case), or an
                      // Update without a department
        UnknownId,    // no employee has that id
    };

    // Adds an employee: the mail address first, then the id.
    DbResult<Outcome> addEmployee(const Employee &employee) const;
    // Changes the employee of employee.id (any letter case), checking the mail address as Add does,
    // and refusing an empty department.
    DbResult<Outcome> updateEmployee(const Employee &employee) const;
    DbResult<Outcome> removeEmployee(const QString &id) const;
    // Adds a department.
    DbResult<Outcome> addDepartment(const QString &code, const QString &name) const;

private:
    DbResult<bool> employeeExists(const QString &id) const;
    DbResult<bool> departmentExists(const QString &code) const;

    QSqlDatabase m_db;
};

} // namespace kest
