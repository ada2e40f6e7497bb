#include "masters/MasterChanges.h"

#include "input/Email.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"

namespace kest {

namespace {

using Refusal = MasterChanges::Refusal;
using Result = MasterChanges::Result;

// What a failed insert means: another desk may have stored the same key meanwhile, and that is
// the entry refused; anything else is the failure itself.
Result refusedOrFailed(const DbResult<bool> &storedNow, const QSqlError &insertError)
{
    if (storedNow.ok() && storedNow.value)
        return Refusal::InvalidEntry;
    return insertError;
}

} // namespace

MasterChanges::MasterChanges(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

Result MasterChanges::addEmployee(const Employee &employee) const
{
    if (!isValidEmail(employee.mailAddress))
        return Refusal::InvalidMail;
    if (employee.id.isEmpty())
        return Refusal::InvalidEntry;
    const EmployeeStore store(m_db, m_user);
    const auto exists = store.exists(employee.id);
    if (!exists.ok())
        return exists.error;
    if (exists.value)
        return Refusal::InvalidEntry;
    if (const DbStatus added = store.add(employee); !added.ok())
        return refusedOrFailed(store.exists(employee.id), added.error);
    return {};
}

Result MasterChanges::updateEmployee(const Employee &employee) const
{
    if (!isValidEmail(employee.mailAddress))
        return Refusal::InvalidMail;
    // An employee is never moved out of every department by an Update: leaving the mail field
    // empties the department, and it is chosen again before the change is stored.
    if (employee.departmentCode.trimmed().isEmpty())
        return Refusal::InvalidEntry;
    const auto updated = EmployeeStore(m_db, m_user).update(employee);
    if (!updated.ok())
        return updated.error;
    if (updated.value == 0)
        return Refusal::UnknownId;
    return {};
}

Result MasterChanges::removeEmployee(const QString &id) const
{
    const auto removed = EmployeeStore(m_db, m_user).remove(id);
    if (!removed.ok())
        return removed.error;
    if (removed.value == 0)
        return Refusal::UnknownId;
    return {};
}

Result MasterChanges::addDepartment(const QString &code, const QString &name) const
{
    if (code.isEmpty())
        return Refusal::InvalidEntry;
    const DepartmentStore store(m_db, m_user);
    const auto exists = store.exists(code);
    if (!exists.ok())
        return exists.error;
    if (exists.value)
        return Refusal::InvalidEntry;
    if (const DbStatus added = store.add(code, name); !added.ok())
        return refusedOrFailed(store.exists(code), added.error);
    return {};
}

} // namespace kest
