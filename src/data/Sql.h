#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kest {

// Prepares `sql` (with ? placeholders) and runs it with `values` bound in order. Values are
// never pasted into the statement text. Returns false on failure: failureOf(query) tells why.
// Outside a transaction, a statement whose connection was lost runs once more on the reopened
// connection (an insert excepted: it might have been stored already).
bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

// Why the query's last statement failed, in words for the user (see explainFailure). Never an
// error without text: a failure the driver did not describe is a lost connection.
QSqlError failureOf(const QSqlQuery &query);

// A value or the database error that prevented it.
template<typename T>
struct DbResult
{
    T value{};
    QSqlError error;
    bool ok() const { return error.type() == QSqlError::NoError; }
};

// The non-NULL values of the statement's first column, as texts, in the order returned.
DbResult<QStringList> queryTexts(const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &values = {});

// An error of our own making, for failures found before the database is asked.
QSqlError makeError(const QString &text);

} // namespace kest
