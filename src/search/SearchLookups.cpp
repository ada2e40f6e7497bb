#include "search/SearchLookups.h"

#include <QSqlQuery>

namespace kest {

namespace {

const QString kFirstNames = QStringLiteral(
    "select distinct first_name from visitor_information order by first_name");
const QString kTelephoneNumbers = QStringLiteral(
    "select distinct contact_no from visitor_information order by contact_no");
const QString kMiddleNames = QStringLiteral(
    "select distinct middle_name from visitor_information order by middle_name");
const QString kLastNames = QStringLiteral(
    "select distinct last_name from visitor_information order by last_name");
const QString kMiddleNamesOfFirst = QStringLiteral(
    "select distinct middle_name from visitor_information where lower(first_name) = lower(?) "
    "order by middle_name");
const QString kFirstNamesWithMiddle = QStringLiteral(
    "select distinct first_name from visitor_information where lower(middle_name) = lower(?) "
    "order by first_name");
const QString kLastNamesOfFirst = QStringLiteral(
    "select distinct last_name from visitor_information where lower(first_name) = lower(?) "
    "order by last_name");
const QString kLastNamesOfFirstAndMiddle = QStringLiteral(
    "select distinct last_name from visitor_information where lower(first_name) = lower(?) "
    "and lower(middle_name) = lower(?) order by last_name");
const QString kTelephonesAndCompanies = QStringLiteral(
    "select distinct contact_no, vist_company from visitor_information "
    "where lower(first_name) = lower(?) and lower(middle_name) = lower(?) "
    "and lower(last_name) = lower(?) order by contact_no, vist_company");
// A visitor without a middle name may be stored with an empty one or with none at all.
const QString kTelephonesAndCompaniesNoMiddle = QStringLiteral(
    "select distinct contact_no, vist_company from visitor_information "
    "where lower(first_name) = lower(?) and coalesce(middle_name, '') = '' "
    "and lower(last_name) = lower(?) order by contact_no, vist_company");
const QString kFirstAndMiddleNamesOfLast = QStringLiteral(
    "select distinct first_name, middle_name from visitor_information "
    "where lower(last_name) = lower(?) order by first_name, middle_name");
const QString kEmployee = QStringLiteral(
    "select empmast.first_name, empmast.middle_name, empmast.last_name, dept_mast.dept_name "
    "from empmast join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code) "
    "where lower(empmast.emp_id) = lower(?)");

QString text(const QVariant &value)
{
    if (value.isNull())
        return {};
    // A telephone number stored as a real (older SQLite files) still reads as digits.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

} // namespace

SearchLookups::SearchLookups(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QList<QStringList>> SearchLookups::rows(const QString &sql, const QVariantList &values,
                                                 int columns) const
{
    DbResult<QList<QStringList>> result;
    // An empty field may hand over a null text, which would be bound as NULL and match
    // nothing: it is meant as the empty text.
    QVariantList bound = values;
    for (QVariant &value : bound) {
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    QSqlQuery query(m_db);
    if (!execBound(query, sql, bound)) {
        result.error = failureOf(query);
        return result;
    }
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << text(query.value(i));
        result.value << row;
    }
    if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

DbResult<QStringList> SearchLookups::column(const QString &sql, const QVariantList &values) const
{
    const auto found = rows(sql, values, 1);
    DbResult<QStringList> result;
    result.error = found.error;
    for (const QStringList &row : found.value)
        result.value << row.first();
    return result;
}

DbResult<SearchLookups::Pairs> SearchLookups::pairs(const QString &sql,
                                                    const QVariantList &values) const
{
    const auto found = rows(sql, values, 2);
    DbResult<Pairs> result;
    result.error = found.error;
    for (const QStringList &row : found.value)
        result.value.append({row.at(0), row.at(1)});
    return result;
}

DbResult<QStringList> SearchLookups::firstNames() const { return column(kFirstNames); }

DbResult<QStringList> SearchLookups::telephoneNumbers() const
{
    return column(kTelephoneNumbers);
}

DbResult<QStringList> SearchLookups::middleNames() const { return column(kMiddleNames); }

DbResult<QStringList> SearchLookups::lastNames() const { return column(kLastNames); }

DbResult<QStringList> SearchLookups::middleNamesOf(const QString &firstName) const
{
    return column(kMiddleNamesOfFirst, {firstName});
}

DbResult<QStringList> SearchLookups::firstNamesWithMiddle(const QString &middleName) const
{
    return column(kFirstNamesWithMiddle, {middleName});
}

DbResult<QStringList> SearchLookups::lastNamesOf(const QString &firstName) const
{
    return column(kLastNamesOfFirst, {firstName});
}

DbResult<QStringList> SearchLookups::lastNamesOf(const QString &firstName,
                                                 const QString &middleName) const
{
    return column(kLastNamesOfFirstAndMiddle, {firstName, middleName});
}

DbResult<SearchLookups::Pairs> SearchLookups::telephonesAndCompanies(
    const QString &firstName, const QString &middleName, const QString &lastName) const
{
    if (middleName.isEmpty())
        return pairs(kTelephonesAndCompaniesNoMiddle, {firstName, lastName});
    return pairs(kTelephonesAndCompanies, {firstName, middleName, lastName});
}

DbResult<SearchLookups::Pairs> SearchLookups::firstAndMiddleNamesOf(const QString &lastName) const
{
    return pairs(kFirstAndMiddleNamesOfLast, {lastName});
}

DbResult<std::optional<EmployeeShown>> SearchLookups::employee(const QString &employeeId) const
{
    DbResult<std::optional<EmployeeShown>> result;
    const auto found = rows(kEmployee, {employeeId}, 4);
    result.error = found.error;
    if (found.ok() && !found.value.isEmpty()) {
        const QStringList &row = found.value.first();
        result.value = EmployeeShown{row.at(0), row.at(1), row.at(2), row.at(3)};
    }
    return result;
}

} // namespace kest
