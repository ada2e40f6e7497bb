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

DbResult<QStringList> queryTexts(const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &values)
{
    DbResult<QStringList> result;
    QSqlQuery query(db);
    if (!execBound(query, sql, values)) {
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

QSqlError makeError(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

} // namespace kest
