#include "masters/DepartmentStore.h"

#include "data/Connection.h"
#include "data/Transaction.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectCodes = QStringLiteral("select dept_code from dept_mast");
const QString kSelectDistinctCodes =
    QStringLiteral("select distinct dept_code from dept_mast order by dept_code");
const QString kInsert = QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");

} // namespace

DepartmentStore::DepartmentStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> DepartmentStore::codes() const { return queryTexts(m_db, kSelectCodes); }

DbResult<QStringList> DepartmentStore::distinctCodes() const
{
    return queryTexts(m_db, kSelectDistinctCodes);
}

QSqlError DepartmentStore::add(const QString &code, const QString &name) const
{
    return withReconnect(m_db, Rerun::BeforeCommit, [&] {
        Transaction tx(m_db);
        if (!tx.begin())
            return tx.error();
        QSqlQuery query(m_db);
        if (!execBound(query, kInsert, {code, name}))
            return failureOf(query);
        if (!tx.commit())
            return tx.error();
        return QSqlError();
    });
}

} // namespace kest
