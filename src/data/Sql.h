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

// The result of a request that no check can refuse: a store's.
enum class NoRefusal {};

template<typename T = void, typename Refusal = NoRefusal>
struct DbResult;

// The one result shape of the stores and the use cases. A result is exactly one of three:
// - done (ok()), with its value when it has one;
// - refused by a check before anything was changed (refused(): `refusal` names the check, an
//   enum of the use case that the panel words);
// - failed in the database (failed(): `error` tells why), nothing changed.
// Never a value together with a refusal or an error: each constructor makes one of the three,
// and `value` stays its default unless the result is done. A result cannot be dropped: the
// type is [[nodiscard]] and the build makes ignoring it an error.
template<typename Refusal>
struct [[nodiscard]] DbResult<void, Refusal>
{
    DbResult() = default;
    DbResult(QSqlError failure)
        : error(std::move(failure))
    {
    }
    DbResult(Refusal check)
        : refusal(check)
    {
    }
    // A store's failure passed on by a use case.
    template<typename Store>
    requires(std::is_same_v<Store, NoRefusal> && !std::is_same_v<Refusal, NoRefusal>)
        DbResult(const DbResult<void, Store> &status)
        : error(status.error)
    {
    }

    std::optional<Refusal> refusal;
    QSqlError error;
    bool failed() const { return error.type() != QSqlError::NoError; }
    bool refused() const { return refusal.has_value(); }
    bool ok() const { return !refused() && !failed(); }
};
using DbStatus = DbResult<void>;

// A value, the check that refused it, or the database error that prevented it.
template<typename T, typename Refusal>
struct [[nodiscard]] DbResult
{
    DbResult() = default;
    DbResult(T found)
        : value(std::move(found))
    {
    }
    DbResult(QSqlError failure)
        : error(std::move(failure))
    {
    }
    DbResult(Refusal check)
        : refusal(check)
    {
    }
    // The failure of an earlier step, passed on without a value.
    DbResult(const DbResult<void> &status)
        : error(status.error)
    {
    }

    T value{};
    std::optional<Refusal> refusal;
    QSqlError error;
    bool failed() const { return error.type() != QSqlError::NoError; }
    bool refused() const { return refusal.has_value(); }
    bool ok() const { return !refused() && !failed(); }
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
auto queryRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values, Read read)
    -> DbResult<QList<std::invoke_result_t<Read, const QSqlQuery &>>>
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
                   Read read)
    -> DbResult<std::optional<std::invoke_result_t<Read, const QSqlQuery &>>>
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
