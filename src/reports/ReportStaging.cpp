#include "reports/ReportStaging.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/SqliteHandle.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "reports/ReportLayouts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <sqlite3.h>

namespace kest {

namespace {

const QString kCountPass =
    QStringLiteral("select count(*) from visitor_information where gatepass_num = ?");

// An ISO date as SQLite holds it ("2026-03-02"), printed month first ("03/02/2026") without
// parsing it: a report may have a hundred thousand of them.
QString monthFirst(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString iso = value.toString();
        if (iso.size() == 10 && iso.at(4) == QLatin1Char('-') && iso.at(7) == QLatin1Char('-'))
            return iso.mid(5, 2) + QLatin1Char('/') + iso.mid(8, 2) + QLatin1Char('/')
                + iso.left(4);
    }
    return formatDate(dateFromSql(value), DateForm::MonthDayYearSlash);
}

// A time as SQLite holds it ("09:05:00") is already in the printed form.
QString printedTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')
            && text.at(0).isDigit() && text.at(7).isDigit())
            return text;
    }
    return formatTime(timeFromSql(value));
}

QString cellText(const QSqlQuery &query, int &column, Cell cell)
{
    const QVariant value = query.value(column++);
    switch (cell) {
    case Cell::Text:
        return textFromSql(value);
    case Cell::Date:
        return monthFirst(value);
    case Cell::Time:
        return printedTime(value);
    case Cell::Number:
        return value.isNull() ? QString() : QString::number(value.toLongLong());
    case Cell::TwoTexts: {
        const QString second = textFromSql(query.value(column++));
        return (textFromSql(value) + QLatin1Char(' ') + second).trimmed();
    }
    }
    return {};
}

// A row read back, each column printed as its report declares.
std::function<QStringList(const QSqlQuery &)> rowOf(const QList<Cell> &cells)
{
    return [&cells](const QSqlQuery &query) {
        QStringList row;
        row.reserve(cells.size());
        int column = 0;
        for (const Cell cell : cells)
            row << cellText(query, column, cell);
        return row;
    };
}

// A column of a row SQLite is stepping, as the text of a QVariant would be: the cheap
// conversions above still see a text, anything else goes the QVariant way.
QVariant sqliteValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    default:
        break;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QString sqliteText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QString sqliteCellText(sqlite3_stmt *statement, int &column, Cell cell)
{
    const int at = column++;
    switch (cell) {
    case Cell::Text:
        return sqliteText(statement, at);
    case Cell::Date:
        return monthFirst(sqliteValue(statement, at));
    case Cell::Time:
        return printedTime(sqliteValue(statement, at));
    case Cell::Number:
        return sqlite3_column_type(statement, at) == SQLITE_NULL
            ? QString()
            : QString::number(sqlite3_column_int64(statement, at));
    case Cell::TwoTexts: {
        const QString first = sqliteText(statement, at);
        const QString second = sqliteText(statement, column++);
        return (first + QLatin1Char(' ') + second).trimmed();
    }
    }
    return {};
}

// A staging table read back through SQLite's own interface, on the connection (and inside the
// transaction) that staged it: a hundred thousand rows cost no QVariant per cell.
DbResult<QList<QStringList>> sqliteRows(sqlite3 *handle, const QString &sql,
                                        const QList<Cell> &cells)
{
    DbResult<QList<QStringList>> result;
    const auto failed = [&](const QString &what) {
        result.error =
            QSqlError(what, QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                      QString::number(sqlite3_extended_errcode(handle)));
        result.value.clear();
        return result;
    };
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr)
        != SQLITE_OK)
        return failed(QStringLiteral("Unable to execute statement"));
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        row.reserve(cells.size());
        int column = 0;
        for (const Cell cell : cells)
            row << sqliteCellText(statement, column, cell);
        result.value.append(std::move(row));
    }
    if (stepped != SQLITE_DONE) {
        auto failure = failed(QStringLiteral("Unable to fetch row"));
        sqlite3_finalize(statement);
        return failure;
    }
    sqlite3_finalize(statement);
    return result;
}

// A report's staged rows read back: through SQLite's interface where the database is SQLite.
DbResult<QList<QStringList>> stagedRows(const QSqlDatabase &db, const ReportDeclaration &declared)
{
    if (sqlite3 *handle = sqliteHandle(db))
        return sqliteRows(handle, declared.read, declared.cells);
    return queryRows(db, declared.read, {}, rowOf(declared.cells));
}

using Check = std::function<DbResult<std::optional<ReportCheck>>()>;

// One report's Print: what it checks and the values its statement is given.
struct Plan
{
    ReportLayout layout;
    Check check;
    QVariantList stageValues;
};

// Empties the staging table, holding it until the commit: another desk's Print of the same
// report waits for this one (SQLite: the write lock of "begin immediate"), so neither reads the
// other's rows.
DbStatus emptyStagingTable(const QSqlDatabase &db, QSqlQuery &query, const QString &table)
{
    if (Database::backendOf(db) == Backend::PostgreSQL) {
        if (const DbStatus locked = runStatement(
                query, QStringLiteral("lock table %1 in share row exclusive mode").arg(table));
            !locked.ok())
            return locked;
    }
    return runStatement(query, QStringLiteral("delete from %1").arg(table));
}

DbResult<StagedReport> print(const QSqlDatabase &db, const Plan &plan)
{
    const ReportDeclaration &declared = declarationOf(plan.layout);
    // Staging again after a lost connection only stages the same rows again.
    return changeWithReconnect(
        db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbResult<StagedReport> {
            if (const DbStatus emptied = emptyStagingTable(db, query, declared.stagingTable);
                !emptied.ok())
                return emptied;
            StagedReport staged;
            staged.report.layout = plan.layout;
            const auto checked = plan.check();
            if (!checked.ok())
                return checked.status();
            if (checked.value) {
                // A failed check still commits the emptying: the report's staging table is
                // left without rows.
                staged.failedCheck = checked.value;
                return staged;
            }
            if (const DbStatus done = runStatement(query, declared.stage, plan.stageValues);
                !done.ok())
                return done;
            auto rows = stagedRows(db, declared);
            if (!rows.ok())
                return rows.status();
            staged.report.rows = std::move(rows.value);
            return staged;
        });
}

std::optional<ReportCheck> dateOrder(const QDate &from, const QDate &to)
{
    if (from > to)
        return ReportCheck::DateOrder;
    return std::nullopt;
}

} // namespace

ReportStaging::ReportStaging(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<StagedReport> ReportStaging::visitorWise(const VisitorReportRequest &r) const
{
    const Check check = [&]() -> DbResult<std::optional<ReportCheck>> {
        if (r.firstName.isEmpty() || r.lastName.isEmpty())
            return std::optional(ReportCheck::VisitorName);
        return dateOrder(r.from, r.to);
    };
    return print(m_db,
                 {ReportLayout::VisitorWise,
                  check,
                  {sqlText(r.firstName), sqlText(r.middleName), sqlText(r.lastName),
                   sqlDate(r.from), sqlDate(r.to)}});
}

DbResult<StagedReport> ReportStaging::employeeWise(const EmployeeReportRequest &r) const
{
    const Check check = [&]() -> DbResult<std::optional<ReportCheck>> {
        if (r.employeeId.isEmpty() || !r.from.isValid() || !r.to.isValid())
            return std::optional(ReportCheck::EmployeeId);
        return dateOrder(r.from, r.to);
    };
    return print(m_db,
                 {ReportLayout::EmployeeWise,
                  check,
                  {sqlText(r.employeeId), sqlText(r.employeeId), sqlDate(r.from), sqlDate(r.to)}});
}

DbResult<StagedReport> ReportStaging::gatePassWise(const GatePassReportRequest &r) const
{
    const std::optional<qint64> from = typedPassNumber(r.from);
    const std::optional<qint64> to = typedPassNumber(r.to);
    // The numbers come from lists of stored numbers or are typed: a typed one must be stored.
    const Check check = [&]() -> DbResult<std::optional<ReportCheck>> {
        if (!from || !to)
            return std::optional(ReportCheck::GatePassNumber);
        for (const qint64 number : {*from, *to}) {
            const auto count = queryValue(m_db, kCountPass, {number});
            if (!count.ok())
                return count.status();
            if (count.value.toLongLong() == 0)
                return std::optional(ReportCheck::GatePassNumber);
        }
        return std::optional<ReportCheck>();
    };
    return print(m_db, {ReportLayout::GatePassWise, check, {from.value_or(0), to.value_or(0)}});
}

DbResult<StagedReport> ReportStaging::equipment(const EquipmentReportRequest &r) const
{
    DbResult<StagedReport> result;
    result.value.report.layout = ReportLayout::EquipmentWise;
    if (!r.from.isValid() || !r.to.isValid() || r.from > r.to) {
        result.value.failedCheck = ReportCheck::DateOrder;
        return result;
    }
    // A read of the visits alone: nothing to hold.
    auto rows = withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        const ReportDeclaration &declared = declarationOf(ReportLayout::EquipmentWise);
        return queryRows(m_db, declared.read, {sqlDate(r.from), sqlDate(r.to)},
                         rowOf(declared.cells));
    });
    if (!rows.ok())
        return rows.status();
    result.value.report.rows = std::move(rows.value);
    return result;
}

QString ReportStaging::stagingStatement(ReportLayout layout) { return declarationOf(layout).stage; }

QString ReportStaging::readStatement(ReportLayout layout) { return declarationOf(layout).read; }

DbStatus ReportStaging::clear(ReportLayout layout) const
{
    const QString &table = declarationOf(layout).stagingTable;
    if (table.isEmpty())
        return {};
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) {
        return emptyStagingTable(m_db, query, table);
    });
}

} // namespace kest
