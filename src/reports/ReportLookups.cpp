/*
 * Answers the drop-down look-ups of the report panels, each by one parameterised query over the
 * one database handle, turned by queryTexts into a DbResult holding a list of texts. Visitor names
 * are compared lower-cased so letter case never splits a match, and the two pass-number lists are
 * capped at kPassListLimit rows.
 */
#include "reports/ReportLookups.h"

#include "data/Values.h"

#include <algorithm>

namespace kest {

namespace {

const QString kFirstNames =
    QStringLiteral("select distinct first_name from visitor_information order by first_name");
// coalesce folds NULL into the empty text before distinct, so visitors stored either way give a
// single empty entry.
const QString kMiddleNames =
    QStringLiteral("select distinct coalesce(middle_name, '') from visitor_information "
                   "where lower(first_name) = lower(?) order by 1");
const QString kLastNames = QStringLiteral(
    "select distinct last_name from visitor_information where lower(first_name) = lower(?) "
    "order by last_name");
const QString kLastNamesWithMiddle = QStringLiteral(
    "select distinct last_name from visitor_information where lower(first_name) = lower(?) "
    "and lower(middle_name) = lower(?) order by last_name");
const QString kEmployeeIds = QStringLiteral("select emp_id from empmast order by emp_id");
// Read from the unique index of the numbers, so a million visits cost no more than a few.
const QString kLatestPasses =
    QStringLiteral("select gatepass_num from visitor_information where gatepass_num is not null "
                   "order by gatepass_num desc limit ?");
const QString kPassesFrom =
    QStringLiteral("select gatepass_num from visitor_information where gatepass_num >= ? "
                   "order by gatepass_num limit ?");

} // namespace

ReportLookups::ReportLookups(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> ReportLookups::visitorFirstNames() const
{
    return queryTexts(m_db, kFirstNames);
}

DbResult<QStringList> ReportLookups::visitorMiddleNames(const QString &firstName) const
{
    return queryTexts(m_db, kMiddleNames, {sqlText(firstName)});
}

DbResult<QStringList> ReportLookups::visitorLastNames(const QString &firstName,
                                                      const QString &middleName) const
{
    // An empty middle name picks the statement that does not filter on middle name at all.
    if (middleName.isEmpty())
        return queryTexts(m_db, kLastNames, {sqlText(firstName)});
    return queryTexts(m_db, kLastNamesWithMiddle, {sqlText(firstName), middleName});
}

DbResult<QStringList> ReportLookups::employeeIds() const { return queryTexts(m_db, kEmployeeIds); }

DbResult<QStringList> ReportLookups::latestPassNumbers() const
{
    auto numbers = queryTexts(m_db, kLatestPasses, {kPassListLimit});
    // The query takes the highest numbers in descending order; reversing gives the ascending order
    // the lists show. With passes numbered 1 to 5000 the result runs from 4001 up to 5000.
    std::reverse(numbers.value.begin(), numbers.value.end());
    return numbers;
}

DbResult<QStringList> ReportLookups::passNumbersFrom(qint64 from) const
{
    return queryTexts(m_db, kPassesFrom, {from, kPassListLimit});
}

} // namespace kest
