#include "data/Sql.h"

namespace kest {

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    query.setForwardOnly(true);
    // A statement without values runs as it is (PostgreSQL cannot prepare table definitions).
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QSqlError makeError(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

} // namespace kest
