#include "reports/ReportStaging.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QSqlQuery>
#include <functional>

namespace kest {

namespace {

// The visits of one visitor (a missing middle name stored as NULL or as the empty text alike)
// in a range of meeting dates: the employees met.
const QString kStageVisitorWise = QStringLiteral(R"(
insert into temp1 (emp_first_name, emp_middle_name, emp_last_name, department, meeting_date,
                   timein, timeout)
select empmast.first_name, empmast.middle_name, empmast.last_name, dept_mast.dept_name,
       visitor_information.meeting_date, visitor_information.timein, visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code)
where lower(visitor_information.first_name) = lower(?)
  and lower(coalesce(visitor_information.middle_name, '')) = lower(?)
  and lower(visitor_information.last_name) = lower(?)
  and visitor_information.meeting_date between ? and ?)");
const QString kReadVisitorWise = QStringLiteral(R"(
select emp_first_name, emp_middle_name, emp_last_name, department, meeting_date, timein, timeout
from temp1 order by meeting_date, timein, emp_first_name, emp_last_name, department)");

// The visits made to one employee in a range of meeting dates.
const QString kStageEmployeeWise = QStringLiteral(R"(
insert into temp (visitor_first_name, visitor_middle_name, visitor_last_name, company,
                  meeting_date, time_in, time_out)
select visitor_information.first_name, visitor_information.middle_name,
       visitor_information.last_name, visitor_information.vist_company,
       visitor_information.meeting_date, visitor_information.timein, visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
where lower(visitor_information.emp_id) = lower(?) and lower(empmast.emp_id) = lower(?)
  and visitor_information.meeting_date between ? and ?)");
const QString kReadEmployeeWise = QStringLiteral(R"(
select visitor_first_name, visitor_middle_name, visitor_last_name, company, meeting_date,
       time_in, time_out
from temp order by meeting_date, time_in, visitor_first_name, visitor_last_name, company)");

// The visits of a range of gate pass numbers whose employee is on record.
const QString kStageGatePassWise = QStringLiteral(R"(
insert into temp2 (pass_no, vist_first, vist_middle, vist_last, company, emp_first, emp_middle,
                   emp_last, meeting_date, timein, timeout)
select visitor_information.gatepass_num, visitor_information.first_name,
       visitor_information.middle_name, visitor_information.last_name,
       visitor_information.vist_company, empmast.first_name, empmast.middle_name,
       empmast.last_name, visitor_information.meeting_date, visitor_information.timein,
       visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
where visitor_information.gatepass_num between ? and ?)");
// The middle names are staged but not printed.
const QString kReadGatePassWise = QStringLiteral(R"(
select pass_no, vist_first, vist_last, company, emp_first, emp_last, meeting_date, timein, timeout
from temp2 order by pass_no)");
const QString kCountPass =
    QStringLiteral("select count(*) from visitor_information where gatepass_num = ?");

// The visits of a range of meeting dates that carried items in.
const QString kReadEquipment = QStringLiteral(R"(
select first_name, item1, item2, item3, timein, timeout, meeting_date, last_name, exitdate
from visitor_information
where meeting_date between ? and ?
  and (trim(coalesce(item1, '')) <> '' or trim(coalesce(item2, '')) <> ''
       or trim(coalesce(item3, '')) <> '')
order by meeting_date, timein, gatepass_num)");

QString stagingTable(ReportLayout layout)
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return QStringLiteral("temp1");
    case ReportLayout::EmployeeWise:
        return QStringLiteral("temp");
    case ReportLayout::GatePassWise:
        return QStringLiteral("temp2");
    case ReportLayout::EquipmentWise:
    case ReportLayout::RollCall: // read straight from the open passes, never staged
    case ReportLayout::ItemsNotReturned:
        return {};
    }
    return {};
}

// How each column read back is printed.
enum class Cell { Text, Date, Time, Number, TwoTexts };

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
        // Two fields side by side: first and last name.
        const QString second = textFromSql(query.value(column++));
        return (textFromSql(value) + QLatin1Char(' ') + second).trimmed();
    }
    }
    return {};
}

std::function<QStringList(const QSqlQuery &)> rowOf(QList<Cell> cells)
{
    return [cells = std::move(cells)](const QSqlQuery &query) {
        QStringList row;
        row.reserve(cells.size());
        int column = 0;
        for (const Cell cell : cells)
            row << cellText(query, column, cell);
        return row;
    };
}

using Check = std::function<DbResult<std::optional<ReportCheck>>()>;

// One report's Print.
struct Plan
{
    ReportLayout layout;
    Check check;
    QString stage;
    QVariantList stageValues;
    QString read;
    QVariantList readValues;
    std::function<QStringList(const QSqlQuery &)> row;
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
    // Staging again after a lost connection only stages the same rows again.
    return changeWithReconnect(
        db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbResult<StagedReport> {
            if (const DbStatus emptied = emptyStagingTable(db, query, stagingTable(plan.layout));
                !emptied.ok())
                return emptied;
            StagedReport staged;
            staged.report.layout = plan.layout;
            const auto checked = plan.check();
            if (!checked.ok())
                return checked.status();
            if (checked.value) {
                // The staging table stays emptied, as it always has.
                staged.failedCheck = checked.value;
                return staged;
            }
            if (const DbStatus done = runStatement(query, plan.stage, plan.stageValues); !done.ok())
                return done;
            auto rows = queryRows(db, plan.read, plan.readValues, plan.row);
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
                  kStageVisitorWise,
                  {sqlText(r.firstName), sqlText(r.middleName), sqlText(r.lastName),
                   sqlDate(r.from), sqlDate(r.to)},
                  kReadVisitorWise,
                  {},
                  rowOf({Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Date, Cell::Time,
                         Cell::Time})});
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
                  kStageEmployeeWise,
                  {sqlText(r.employeeId), sqlText(r.employeeId), sqlDate(r.from), sqlDate(r.to)},
                  kReadEmployeeWise,
                  {},
                  rowOf({Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Date, Cell::Time,
                         Cell::Time})});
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
    return print(m_db,
                 {ReportLayout::GatePassWise,
                  check,
                  kStageGatePassWise,
                  {from.value_or(0), to.value_or(0)},
                  kReadGatePassWise,
                  {},
                  rowOf({Cell::Number, Cell::TwoTexts, Cell::Text, Cell::TwoTexts, Cell::Date,
                         Cell::Time, Cell::Time})});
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
        return queryRows(m_db, kReadEquipment, {sqlDate(r.from), sqlDate(r.to)},
                         rowOf({Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Time,
                                Cell::Time, Cell::Date, Cell::Text, Cell::Date}));
    });
    if (!rows.ok())
        return rows.status();
    result.value.report.rows = std::move(rows.value);
    return result;
}

QString ReportStaging::stagingStatement(ReportLayout layout)
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return kStageVisitorWise;
    case ReportLayout::EmployeeWise:
        return kStageEmployeeWise;
    case ReportLayout::GatePassWise:
        return kStageGatePassWise;
    case ReportLayout::EquipmentWise:
    case ReportLayout::RollCall: // read straight from the open passes, never staged
    case ReportLayout::ItemsNotReturned:
        return {};
    }
    return {};
}

QString ReportStaging::readStatement(ReportLayout layout)
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return kReadVisitorWise;
    case ReportLayout::EmployeeWise:
        return kReadEmployeeWise;
    case ReportLayout::GatePassWise:
        return kReadGatePassWise;
    case ReportLayout::EquipmentWise:
        return kReadEquipment;
    case ReportLayout::RollCall:
    case ReportLayout::ItemsNotReturned:
        return {};
    }
    return {};
}

DbStatus ReportStaging::clear(ReportLayout layout) const
{
    const QString table = stagingTable(layout);
    if (table.isEmpty())
        return {};
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) {
        return emptyStagingTable(m_db, query, table);
    });
}

} // namespace kest
