/*
 * Runs SQL statements with bound values on the desk's connections and turns their failures into
 * errors the desk shows. runStatement and runChange first check every text value with refusedText,
 * which maps each placeholder to the column it stores into by reading the statement itself.
 * execBound then runs the statement and, when it fails outside a transaction, runs it once more on
 * a reopened connection. forEachRow, queryValue and queryTexts read rows through execBound, and
 * every failure passes through failureOf.
 */
#include "data/Sql.h"

#include "data/Connection.h"
#include "data/Values.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>

namespace kest {

namespace {

// Forward-only, since every caller reads the rows once in order; values bind to the placeholders
// in list order.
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
    // The connection is found by its driver pointer without opening any; a query whose driver
    // belongs to no listed connection gets an invalid QSqlDatabase.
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
    // Only the first word counts, whatever its case or the spaces before it: every statement but
    // an insert may run a second time.
    return !sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
}

bool isRead(const QString &sql)
{
    // Only a statement that begins with "select" is a read; any other, one beginning with "with"
    // too, is treated as a change.
    return sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

// The pieces of a list ("a, lower(b), ?") at its top-level commas.
QStringList splitList(QStringView list)
{
    // Commas inside parentheses do not split: "a, lower(b, c), ?" gives "a", "lower(b, c)" and
    // "?"; an empty list gives one empty piece.
    QStringList pieces;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            pieces << list.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    pieces << list.mid(start).trimmed().toString();
    return pieces;
}

// The text between the parenthesis at `open` and the one that closes it.
QStringView inParentheses(QStringView text, qsizetype open)
{
    // `open` must be at '(' so that depth becomes 1 there: "(?, f(?))" gives "?, f(?)". Without a
    // closing parenthesis the view is empty.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('('))
            ++depth;
        else if (text.at(i) == QLatin1Char(')') && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return {};
}

// For each placeholder of a statement, in order, "table.column" when its value is stored
// there ("insert into t (a, b) values (?, ?)", "update t set a = ?, b = ?"), and an empty
// name for one whose value is only compared (a condition, a select).
QStringList storedColumns(const QString &sql)
{
    // The match ends at the values' opening parenthesis, which is why capturedEnd(0) - 1 is passed
    // to inParentheses.
    static const QRegularExpression insert(
        QStringLiteral(R"(^\s*insert\s+into\s+(\w+)\s*\(([^)]*)\)\s*values\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    // The lazy set list stops at the first " where ", so placeholders in the condition get no
    // column.
    static const QRegularExpression update(
        QStringLiteral(R"(^\s*update\s+(\w+)\s+set\s+(.*?)(\s+where\s.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList columns;
    QStringList values;
    QString table;
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        table = m.captured(1);
        columns = splitList(m.capturedView(2));
        values = splitList(inParentheses(sql, m.capturedEnd(0) - 1));
    } else if (const QRegularExpressionMatch u = update.match(sql); u.hasMatch()) {
        table = u.captured(1);
        for (const QString &assignment : splitList(u.capturedView(2))) {
            // The text before the first '=' is the column, the rest its value expression.
            columns << assignment.section(QLatin1Char('='), 0, 0).trimmed();
            values << assignment.section(QLatin1Char('='), 1);
        }
    }
    QStringList stored;
    // Each '?' in a value repeats its column: "update t set a = ?, b = coalesce(?, ?)" gives t.a,
    // t.b, t.b. Condition placeholders come after these and fall outside the list.
    for (qsizetype i = 0; i < values.size() && i < columns.size(); ++i) {
        for (qsizetype n = values.at(i).count(QLatin1Char('?')); n > 0; --n)
            stored << table + QLatin1Char('.') + columns.at(i);
    }
    return stored;
}

} // namespace

QSqlError refusedText(const QString &sql, const QVariantList &values)
{
    QStringList columns;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).typeId() != QMetaType::QString)
            continue;
        const QString text = values.at(i).toString();
        const qsizetype at = refusedCharacterAt(text);
        if (at < 0)
            continue;
        // The statement is parsed only once a refused character has been found, and then only
        // once.
        if (columns.isEmpty())
            columns = storedColumns(sql);
        // value() gives an empty name past the end of the list, so a placeholder beyond the stored
        // ones counts as compared.
        const QString column = columns.value(i);
        if (column.isEmpty())
            continue; // compared, not stored
        return makeError(QCoreApplication::translate(
                             "kest::Sql",
                             "The text for %1 holds a control character (%2), which is not "
                             "stored: only tabs and line breaks are. Remove it and try again.")
                             .arg(column, characterCode(text.at(at))));
    }
    return {};
}

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // A change outside a transaction checks the file as Transaction::begin does.
    if (!isRead(sql) && vanishedFileError(databaseOf(query)).isValid())
        return false;
    if (run(query, sql, values))
        return true;
    const QSqlDatabase db = databaseOf(query);
    // No second run inside a transaction, for an insert, or unless restoreConnection reports the
    // connection reopened.
    if (!db.isValid() || inTransaction(db) || !mayRunAgain(sql))
        return false;
    if (restoreConnection(db) != Link::Reopened)
        return false;
    // The query is replaced so that the caller reads the rows and the error of the second run.
    query = QSqlQuery(db);
    return run(query, sql, values);
}

QSqlError failureOf(const QSqlQuery &query)
{
    const QSqlDatabase db = databaseOf(query);
    // A closed connection is reported as lost before the driver's own error is looked at.
    if (db.isValid() && !db.isOpen())
        return connectionLostError();
    if (const QSqlError vanished = vanishedFileError(db); vanished.isValid())
        return vanished;
    return explainFailure(db, query.lastError());
}

DbStatus runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (const QSqlError refused = refusedText(sql, values); refused.isValid())
        return refused;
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
        // A callback that returns false stops the reading, and that is no failure.
        if (!row(query))
            return {};
    }
    // next() is false both at the end of the rows and on an error; lastError tells the two apart.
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
                       // NULL values are skipped, so the list can be shorter than the rows read.
                       if (!query.value(0).isNull())
                           result.value.append(query.value(0).toString());
                       return true;
                   }).error;
    return result;
}

DbResult<int> runChange(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (const QSqlError refused = refusedText(sql, values); refused.isValid())
        return DbStatus(refused);
    QSqlQuery query(db);
    if (!execBound(query, sql, values))
        return DbStatus(failureOf(query));
    // As Qt defines it, -1 when the driver cannot tell how many rows changed.
    return query.numRowsAffected();
}

QSqlError makeError(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

} // namespace kest
