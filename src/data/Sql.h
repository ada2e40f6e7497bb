#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kest {

template<typename T = void>
struct DbResult;

// What every store returns for a change without a value: done, or the error that prevented it.
template<>
struct DbResult<void>
{
    DbResult() = default;
    DbResult(QSqlError failure)
        : error(std::move(failure))
    {
    }

    QSqlError error;
    bool ok() const { return error.type() == QSqlError::NoError; }
};
using DbStatus = DbResult<void>;

// A value or the database error that prevented it.
template<typename T>
struct DbResult
{
    DbResult() = default;
    DbResult(T found, QSqlError failure = {})
        : value(std::move(found))
        , error(std::move(failure))
    {
    }
    // The failure of an earlier step, passed on without a value.
    DbResult(const DbStatus &status)
        : error(status.error)
    {
    }

    T value{};
    QSqlError error;
    bool ok() const { return error.type() == QSqlError::NoError; }
    DbStatus status() const { return error; }
};

// Prepares `sql` (with ? placeholders) and runs it with `values` bound in order. Values are
// never pasted into the statement text. Returns false on failure: failureOf(query) tells why.
// Outside a transaction, a statement whose connection was lost runs once more on the reopened
// connection (an insert excepted: it might have been stored already).
bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

// Why the query's last statement failed, in words for the user (see explainFailure). Never an
// error without text: a failure the driver did not describe is a lost connection.
QSqlError failureOf(const QSqlQuery &query);

// execBound with its failure as the result. A text it would store that holds a control
// character other than tab, CR and LF is refused before the database is asked, with the
// column named (refusedText): the same on every database, whether typed, pasted or imported.
DbStatus runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

// The error for a statement that would store such a text, or no error.
QSqlError refusedText(const QString &sql, const QVariantList &values);

// Runs a read and hands each row to `row` until it returns false or the rows end. A failure of
// the statement or of a fetch is the result.
DbStatus forEachRow(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                    const std::function<bool(const QSqlQuery &)> &row);

// What `read(query)` makes of each row, in order. Nothing on a failure.
template<typename Read>
auto queryRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
               Read read) -> DbResult<QList<std::invoke_result_t<Read, const QSqlQuery &>>>
{
    DbResult<QList<std::invoke_result_t<Read, const QSqlQuery &>>> result;
    result.error = forEachRow(db, sql, values, [&](const QSqlQuery &query) {
                       result.value.append(read(query));
                       return true;
                   }).error;
    if (!result.ok())
        result.value.clear();
    return result;
}

// What `read(query)` makes of the first row, or nothing when there is no row.
template<typename Read>
auto queryFirstRow(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                   Read read) -> DbResult<std::optional<std::invoke_result_t<Read, const QSqlQuery &>>>
{
    DbResult<std::optional<std::invoke_result_t<Read, const QSqlQuery &>>> result;
    result.error = forEachRow(db, sql, values, [&](const QSqlQuery &query) {
                       result.value = read(query);
                       return false;
                   }).error;
    if (!result.ok())
        result.value.reset();
    return result;
}

// The first value of the one row a statement always answers (count(*), max()). No row is a
// failure, never a value.
DbResult<QVariant> queryValue(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &values = {});

// The non-NULL values of the statement's first column, as texts, in the order returned.
DbResult<QStringList> queryTexts(const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &values = {});

// Runs one change on its own (no transaction of ours); the value is the number of rows changed.
// Texts are refused as by runStatement.
DbResult<int> runChange(const QSqlDatabase &db, const QString &sql,
                        const QVariantList &values = {});

// An error of our own making, for failures found before the database is asked.
QSqlError makeError(const QString &text);

} // namespace kest
