/*
 * Reads and writes dept_mast through the SQL helpers. codes lists every code, exists counts
 * case-insensitive matches, and add inserts a row together with an audit entry naming the store's
 * user.
 */
#include "masters/DepartmentStore.h"

#include "audit/AuditTrail.h"
#include "data/Transaction.h"

namespace kest {

namespace {
// Codes are unique whatever their case: each stands once without "distinct".
const QString kSelectCodes = QStringLiteral("select dept_code from dept_mast order by dept_code");
// lower on both sides makes "HR" and "hr" count as the same code.
const QString kCount =
    QStringLiteral("select count(*) from dept_mast where lower(dept_code) = lower(?)");
const QString kInsert =
    QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");

} // namespace

DepartmentStore::DepartmentStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<QStringList> DepartmentStore::codes() const { return queryTexts(m_db, kSelectCodes); }

DbResult<bool> DepartmentStore::exists(const QString &code) const
{
    const auto count = queryValue(m_db, kCount, {code});
    if (!count.ok())
        return count.error;
    // Any count above zero means the code is stored.
    return count.value.toLongLong() > 0;
}

DbStatus DepartmentStore::add(const QString &code, const QString &name) const
{
    // The insert and the audit entry run in one changeWithReconnect call, rerun before commit as
    // in the employee store. A failed insert returns its status before any audit entry is written.
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) {
        if (const DbStatus added = runStatement(query, kInsert, {code, name}); !added.ok())
            return added;
        return AuditTrail(m_db).append(query, {m_user, AuditAction::DepartmentCreated, code, name});
    });
}

} // namespace kest
