#include "masters/MasterChanges.h"

#include "input/Email.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"

#include <QSqlQuery>

namespace kest {

namespace {

const QString kCountEmployees =
    QStringLiteral("select count(*) from empmast where lower(emp_id) = lower(?)");
const QString kCountDepartments =
    QStringLiteral("select count(*) from dept_mast where lower(dept_code) = lower(?)");

DbResult<bool> anyRow(const QSqlDatabase &db, const QString &sql, const QString &key)
{
    DbResult<bool> result;
    QSqlQuery query(db);
    if (!execBound(query, sql, {key}) || !query.next()) {
        result.error = failureOf(query);
        return result;
    }
    result.value = query.value(0).toLongLong() > 0;
    return result;
}

using Outcome = MasterChanges::Outcome;

DbResult<Outcome> answer(Outcome outcome) { return {outcome}; }
DbResult<Outcome> failure(const QSqlError &error) { return {error}; }

} // namespace

MasterChanges::MasterChanges(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<bool> MasterChanges::employeeExists(const QString &id) const
{
    return anyRow(m_db, kCountEmployees, id);
}

DbResult<bool> MasterChanges::departmentExists(const QString &code) const
{
    return anyRow(m_db, kCountDepartments, code);
}

DbResult<Outcome> MasterChanges::addEmployee(const Employee &employee) const
{
    if (!isValidEmail(employee.mailId))
        return answer(Outcome::InvalidMail);
    if (employee.id.isEmpty())
        return answer(Outcome::InvalidEntry);
    const auto exists = employeeExists(employee.id);
    if (!exists.ok())
        return failure(exists.error);
    if (exists.value)
        return answer(Outcome::InvalidEntry);
    if (const QSqlError error = EmployeeStore(m_db).add(employee).error; error.isValid()) {
        // Another desk may have stored the same id meanwhile: that is the entry refused.
        const auto now = employeeExists(employee.id);
        return now.ok() && now.value ? answer(Outcome::InvalidEntry) : failure(error);
    }
    return answer(Outcome::Done);
}

DbResult<Outcome> MasterChanges::updateEmployee(const Employee &employee) const
{
    if (!isValidEmail(employee.mailId))
        return answer(Outcome::InvalidMail);
    // An employee is never moved out of every department by an Update: leaving the mail field
    // empties the department, and it is chosen again before the change is stored.
    if (employee.departmentCode.trimmed().isEmpty())
        return answer(Outcome::InvalidEntry);
    const auto updated = EmployeeStore(m_db).update(employee);
    if (!updated.ok())
        return failure(updated.error);
    return answer(updated.value > 0 ? Outcome::Done : Outcome::UnknownId);
}

DbResult<Outcome> MasterChanges::removeEmployee(const QString &id) const
{
    const auto removed = EmployeeStore(m_db).remove(id);
    if (!removed.ok())
        return failure(removed.error);
    return answer(removed.value > 0 ? Outcome::Done : Outcome::UnknownId);
}

DbResult<Outcome> MasterChanges::addDepartment(const QString &code, const QString &name) const
{
    if (code.isEmpty())
        return answer(Outcome::InvalidEntry);
    const auto exists = departmentExists(code);
    if (!exists.ok())
        return failure(exists.error);
    if (exists.value)
        return answer(Outcome::InvalidEntry);
    if (const QSqlError error = DepartmentStore(m_db).add(code, name).error; error.isValid()) {
        const auto now = departmentExists(code);
        return now.ok() && now.value ? answer(Outcome::InvalidEntry) : failure(error);
    }
    return answer(Outcome::Done);
}

} // namespace kest
