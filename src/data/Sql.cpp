#include "data/Sql.h"

#include "data/Connection.h"

#include <QSqlDriver>

namespace kest {

namespace {

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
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

// The connection a query runs on.
QSqlDatabase databaseOf(const QSqlQuery &query)
{
    const auto names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() == query.driver())
            return db;
    }
    return {};
}

bool mayRunAgain(const QString &sql)
{
    return !sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
}

bool isRead(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

} // namespace

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // A change outside a transaction checks the file as Transaction::begin does.
    if (!isRead(sql) && vanishedFileError(databaseOf(query)).isValid())
        return false;
    if (run(query, sql, values))
        return true;
    const QSqlDatabase db = databaseOf(query);
    if (!db.isValid() || inTransaction(db) || !mayRunAgain(sql))
        return false;
    if (restoreConnection(db) != Link::Reopened)
        return false;
    query = QSqlQuery(db);
    return run(query, sql, values);
}

QSqlError failureOf(const QSqlQuery &query)
{
    const QSqlDatabase db = databaseOf(query);
    if (db.isValid() && !db.isOpen())
        return connectionLostError();
    if (const QSqlError vanished = vanishedFileError(db); vanished.isValid())
        return vanished;
    return explainFailure(db, query.lastError());
}

DbStatus runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!execBound(query, sql, values))
        return failureOf(query);
    return {};
}

DbStatus forEachRow(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                    const std::function<bool(const QSqlQuery &)> &row)
{
    QSqlQuery query(db);
    if (!execBound(query, sql, values))
        return failureOf(query);
    while (query.next()) {
        if (!row(query))
            return {};
    }
    if (query.lastError().isValid())
        return failureOf(query);
    return {};
}

DbResult<QVariant> queryValue(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &values)
{
    QSqlQuery query(db);
    // The statement always answers one row: none is a failure.
    if (!execBound(query, sql, values) || !query.next())
        return DbStatus(failureOf(query));
    return query.value(0);
}

DbResult<QStringList> queryTexts(const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &values)
{
    DbResult<QStringList> result;
    result.error = forEachRow(db, sql, values, [&](const QSqlQuery &query) {
                       if (!query.value(0).isNull())
                           result.value.append(query.value(0).toString());
                       return true;
                   }).error;
    return result;
}

DbResult<int> runChange(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!execBound(query, sql, values))
        return DbStatus(failureOf(query));
    return query.numRowsAffected();
}

QSqlError makeError(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

} // namespace kest
