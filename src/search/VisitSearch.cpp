#include "search/VisitSearch.h"

#include "data/Values.h"

#include <QSqlQuery>
#include <array>
#include <optional>

namespace kest {

namespace {

// Case 1 shows the company before the telephone number, the other cases after it.
const QString kColumnsCompanyFirst = QStringLiteral(
    "select visitor_information.first_name, visitor_information.middle_name, "
    "visitor_information.last_name, visitor_information.vist_company, "
    "visitor_information.contact_no, visitor_information.address, ");
const QString kColumnsTelephoneFirst = QStringLiteral(
    "select visitor_information.first_name, visitor_information.middle_name, "
    "visitor_information.last_name, visitor_information.contact_no, "
    "visitor_information.vist_company, visitor_information.address, ");

// Inner joins: a visit is listed only when its employee and the employee's department are on
// record. Keys are compared without regard to letter case, as everywhere in the desk.
const QString kFromRange = QStringLiteral(
    "empmast.first_name, empmast.middle_name, empmast.last_name, dept_mast.dept_name, "
    "visitor_information.purpose, visitor_information.meeting_date, "
    "visitor_information.timein, visitor_information.timeout "
    "from visitor_information "
    "join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id) "
    "join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code) "
    "where visitor_information.meeting_date between ? and ? ");

const QString kOrder = QStringLiteral(
    "order by visitor_information.meeting_date, visitor_information.timein, "
    "visitor_information.gatepass_num");

const QString kSearchByNameAndEmployee = kColumnsCompanyFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.first_name) = lower(?) "
                     "and lower(visitor_information.last_name) = lower(?) "
                     "and lower(empmast.emp_id) = lower(?) ")
    + kOrder;
const QString kSearchByFirstName = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.first_name) = lower(?) ") + kOrder;
const QString kSearchByEmployeeId = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.emp_id) = lower(?) ") + kOrder;
const QString kSearchByTelephone = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and visitor_information.contact_no = ? ") + kOrder;

enum class Kind { Text, Telephone, Date, Time };

using Kinds = std::array<Kind, VisitSearch::kColumnCount>;

constexpr Kinds kKindsCompanyFirst = {Kind::Text, Kind::Text, Kind::Text, Kind::Text,
                                      Kind::Telephone, Kind::Text, Kind::Text, Kind::Text,
                                      Kind::Text, Kind::Text, Kind::Text, Kind::Date,
                                      Kind::Time, Kind::Time};
constexpr Kinds kKindsTelephoneFirst = {Kind::Text, Kind::Text, Kind::Text, Kind::Telephone,
                                        Kind::Text, Kind::Text, Kind::Text, Kind::Text,
                                        Kind::Text, Kind::Text, Kind::Text, Kind::Date,
                                        Kind::Time, Kind::Time};

// As the desk shows them: dates day first, times on the 24-hour clock, NULL as nothing.
QString shown(const QVariant &value, Kind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case Kind::Text:
        return value.toString();
    case Kind::Telephone:
        return telephoneFromSql(value);
    case Kind::Date: {
        const QDate date = dateFromSql(value);
        return date.isValid() ? formatDate(date, DateForm::DayMonthYearHyphen) : value.toString();
    }
    case Kind::Time: {
        const QTime time = timeFromSql(value);
        return time.isValid() ? formatTime(time) : value.toString();
    }
    }
    return value.toString();
}

// The telephone number compared as a number. A text that is no whole number matches no
// stored number.
std::optional<qint64> telephoneNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

VisitSearch::VisitSearch(QSqlDatabase db)
    : m_db(std::move(db))
{
}

SearchCase VisitSearch::caseFor(const SearchCriteria &criteria)
{
    const bool first = !criteria.firstName.isEmpty();
    if (first && !criteria.lastName.isEmpty() && !criteria.employeeId.isEmpty())
        return SearchCase::NameAndEmployee;
    if (first)
        return SearchCase::FirstName;
    if (!criteria.employeeId.isEmpty())
        return SearchCase::EmployeeId;
    if (!criteria.telephone.isEmpty())
        return SearchCase::Telephone;
    return SearchCase::None;
}

QStringList VisitSearch::headings(SearchCase searchCase)
{
    const QStringList start = {QStringLiteral("Visitor First Name"),
                               QStringLiteral("Visitor Middle Name"),
                               QStringLiteral("Visitor Last Name")};
    const QStringList rest = {QStringLiteral("Address"),        QStringLiteral("Emp First Name"),
                              QStringLiteral("Emp Middle Name"), QStringLiteral("Emp Last Name"),
                              QStringLiteral("Department"),     QStringLiteral("Purpose"),
                              QStringLiteral("Date"),           QStringLiteral("Time In"),
                              QStringLiteral("Time Out")};
    switch (searchCase) {
    case SearchCase::None:
        return {};
    case SearchCase::NameAndEmployee:
        return start + QStringList{QStringLiteral("company"), QStringLiteral("Tel.No.")} + rest;
    case SearchCase::FirstName:
    case SearchCase::EmployeeId:
    case SearchCase::Telephone:
        break;
    }
    return start + QStringList{QStringLiteral("Tel.No."), QStringLiteral("Company")} + rest;
}

DbResult<SearchResult> VisitSearch::run(const SearchCriteria &criteria) const
{
    DbResult<SearchResult> result;
    SearchResult &found = result.value;
    found.searchCase = caseFor(criteria);
    found.headings = headings(found.searchCase);

    QString sql;
    QVariantList values = {sqlDate(criteria.from), sqlDate(criteria.to)};
    switch (found.searchCase) {
    case SearchCase::None:
        return result;
    case SearchCase::NameAndEmployee:
        sql = kSearchByNameAndEmployee;
        values << criteria.firstName << criteria.lastName << criteria.employeeId;
        break;
    case SearchCase::FirstName:
        sql = kSearchByFirstName;
        values << criteria.firstName;
        break;
    case SearchCase::EmployeeId:
        sql = kSearchByEmployeeId;
        values << criteria.employeeId;
        break;
    case SearchCase::Telephone: {
        const std::optional<qint64> number = telephoneNumber(criteria.telephone);
        if (!number)
            return result; // the headings of the case, no rows
        sql = kSearchByTelephone;
        values << *number;
        break;
    }
    }

    const Kinds &kinds = found.searchCase == SearchCase::NameAndEmployee ? kKindsCompanyFirst
                                                                          : kKindsTelephoneFirst;
    result.error = forEachRow(m_db, sql, values, [&](const QSqlQuery &query) {
                       for (int column = 0; column < kColumnCount; ++column)
                           found.cells.append(shown(query.value(column), kinds[column]));
                       return true;
                   }).error;
    if (!result.ok())
        found.cells.clear();
    return result;
}

} // namespace kest
