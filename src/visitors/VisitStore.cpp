#include "visitors/VisitStore.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectMaxGatePass =
    QStringLiteral("select max(gatepass_num) from visitor_information");
} // namespace

VisitStore::VisitStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<qint64> VisitStore::nextGatePassNumber() const
{
    DbResult<qint64> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectMaxGatePass) || !query.next()) {
        result.error = query.lastError();
        return result;
    }
    const QVariant max = query.value(0);
    result.value = max.isNull() ? 1 : max.toLongLong() + 1;
    return result;
}

} // namespace kest
