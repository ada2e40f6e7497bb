#pragma once

#include "data/Sql.h"
#include "masters/Employee.h"

#include <QSqlDatabase>
#include <optional>

namespace kest {

// The employees (empmast). Ids match whatever their letter case.
class EmployeeStore
{
public:
    // `user`: who is named in the audit entries of the changes made here.
    explicit EmployeeStore(QSqlDatabase db, QString user = {});

    // The employee with this id (whatever its case) and its department, if one is on record.
    // NULL texts read as empty texts.
    DbResult<std::optional<FoundEmployee>> find(const QString &id) const;

    // The employee with this id, when one is stored and its department exists, with the
    // department's code as the department stores it.
    DbResult<std::optional<Employee>> load(const QString &id) const;

    // Whether an employee with this id (whatever its case) is stored.
    DbResult<bool> exists(const QString &id) const;

    // Stores a new employee, texts exactly as given. The database refuses an empty id and an id
    // that is already stored.
    DbStatus add(const Employee &employee) const;

    // Changes the employee with employee.id; the value is the number of rows changed (0 when
    // no employee has that id).
    DbResult<int> update(const Employee &employee) const;

    // Deletes the employee with this id; the value is the number of rows deleted. The visits
    // that name the employee are kept.
    DbResult<int> remove(const QString &id) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
