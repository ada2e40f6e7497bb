#include "masters/DepartmentStore.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectCodes = QStringLiteral("select dept_code from dept_mast");
} // namespace

DepartmentStore::DepartmentStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> DepartmentStore::codes() const
{
    DbResult<QStringList> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectCodes)) {
        result.error = query.lastError();
        return result;
    }
    while (query.next()) {
        if (!query.value(0).isNull())
            result.value.append(query.value(0).toString());
    }
    return result;
}

} // namespace kest
