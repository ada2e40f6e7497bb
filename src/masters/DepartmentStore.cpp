#include "masters/DepartmentStore.h"

#include "data/Transaction.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectCodes = QStringLiteral("select dept_code from dept_mast");
const QString kSelectDistinctCodes =
    QStringLiteral("select distinct dept_code from dept_mast order by dept_code");
const QString kInsert = QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");

DbResult<QStringList> firstColumn(const QSqlDatabase &db, const QString &sql)
{
    DbResult<QStringList> result;
    QSqlQuery query(db);
    if (!execBound(query, sql)) {
        result.error = query.lastError();
        return result;
    }
    while (query.next()) {
        if (!query.value(0).isNull())
            result.value.append(query.value(0).toString());
    }
    result.error = query.lastError();
    return result;
}

} // namespace

DepartmentStore::DepartmentStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> DepartmentStore::codes() const { return firstColumn(m_db, kSelectCodes); }

DbResult<QStringList> DepartmentStore::distinctCodes() const
{
    return firstColumn(m_db, kSelectDistinctCodes);
}

QSqlError DepartmentStore::add(const QString &code, const QString &name) const
{
    Transaction tx(m_db);
    if (!tx.begin())
        return tx.error();
    QSqlQuery query(m_db);
    if (!execBound(query, kInsert, {code, name}))
        return query.lastError();
    if (!tx.commit())
        return tx.error();
    return {};
}

} // namespace kest
