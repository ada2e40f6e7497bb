/*
 * Answers the search panel's drop-down look-ups with fixed SQL statements over
 * visitor_information, run on the database handle given at construction. Each public method picks
 * one statement and its bound values, then calls column() for one selected column or pairs() for
 * two. Both go through rows(), which prepares the values, runs the query through queryRows and
 * converts each value read. Every statement selects distinct values ordered by the selected
 * columns, and the filtered ones compare names as lower() of both sides. A failing query hands its
 * error back instead of a list.
 */
#include "search/SearchLookups.h"

#include "data/Values.h"

namespace kest {

namespace {

// The statements below bind their parameters by position with ?, so the order of the values in
// each call must match the order of the placeholders.
const QString kFirstNames =
    QStringLiteral("select distinct first_name from visitor_information order by first_name");
const QString kTelephoneNumbers =
    QStringLiteral("select distinct contact_no from visitor_information order by contact_no");
const QString kMiddleNames =
    QStringLiteral("select distinct middle_name from visitor_information order by middle_name");
const QString kLastNames =
    QStringLiteral("select distinct last_name from visitor_information order by last_name");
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
// Takes three values in the order first, middle and last name, and gives one row for each distinct
// combination of number and company.
const QString kTelephonesAndCompanies =
    QStringLiteral("select distinct contact_no, vist_company from visitor_information "
                   "where lower(first_name) = lower(?) and lower(middle_name) = lower(?) "
                   "and lower(last_name) = lower(?) order by contact_no, vist_company");
// A visitor without a middle name may be stored with an empty one or with none at all.
const QString kTelephonesAndCompaniesNoMiddle =
    QStringLiteral("select distinct contact_no, vist_company from visitor_information "
                   "where lower(first_name) = lower(?) and coalesce(middle_name, '') = '' "
                   "and lower(last_name) = lower(?) order by contact_no, vist_company");
const QString kFirstAndMiddleNamesOfLast =
    QStringLiteral("select distinct first_name, middle_name from visitor_information "
                   "where lower(last_name) = lower(?) order by first_name, middle_name");

} // namespace

SearchLookups::SearchLookups(QSqlDatabase db)
    : m_db(std::move(db))
{
}

// Reads `columns` values from each result row into a list of texts. With First::Telephone only the
// value at index 0 goes through telephoneFromSql; every other value, and all of them with
// First::Text, goes through textFromSql.
DbResult<QList<QStringList>> SearchLookups::rows(const QString &sql, const QVariantList &values,
                                                 int columns, First first) const
{
    // The bound values are a copy, so the caller's list stays as given. Only values holding a
    // QString pass through sqlText; others are bound as they are.
    QVariantList bound = values;
    for (QVariant &value : bound) {
        if (value.typeId() == QMetaType::QString)
            value = sqlText(value.toString());
    }
    return queryRows(m_db, sql, bound, [&](const QSqlQuery &query) {
        QStringList row;
        for (int i = 0; i < columns; ++i) {
            const QVariant value = query.value(i);
            row << (i == 0 && first == First::Telephone ? telephoneFromSql(value)
                                                        : textFromSql(value));
        }
        return row;
    });
}

DbResult<QStringList> SearchLookups::column(const QString &sql, const QVariantList &values,
                                            First first) const
{
    // One column was asked for, so each row holds exactly one text and first() is always there.
    const auto found = rows(sql, values, 1, first);
    if (!found.ok())
        return found.error;
    DbResult<QStringList> result;
    for (const QStringList &row : found.value)
        result.value << row.first();
    return result;
}

DbResult<SearchLookups::Pairs> SearchLookups::pairs(const QString &sql, const QVariantList &values,
                                                    First first) const
{
    // Two columns were read, so at(0) and at(1) exist in every row.
    const auto found = rows(sql, values, 2, first);
    if (!found.ok())
        return found.error;
    DbResult<Pairs> result;
    for (const QStringList &row : found.value)
        result.value.append({row.at(0), row.at(1)});
    return result;
}

DbResult<QStringList> SearchLookups::firstNames() const { return column(kFirstNames); }

DbResult<QStringList> SearchLookups::telephoneNumbers() const
{
    return column(kTelephoneNumbers, {}, First::Telephone);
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

DbResult<SearchLookups::Pairs> SearchLookups::telephonesAndCompanies(const QString &firstName,
                                                                     const QString &middleName,
                                                                     const QString &lastName) const
{
    // An empty middle name switches to the statement that matches a NULL or empty middle_name and
    // binds only two values: ("Ann", "", "Lee") binds Ann and Lee. Any other middle name, even one
    // of blanks, is compared with lower() like the other names.
    if (middleName.isEmpty())
        return pairs(kTelephonesAndCompaniesNoMiddle, {firstName, lastName}, First::Telephone);
    return pairs(kTelephonesAndCompanies, {firstName, middleName, lastName}, First::Telephone);
}

DbResult<SearchLookups::Pairs> SearchLookups::firstAndMiddleNamesOf(const QString &lastName) const
{
    // Both columns are read as text here, because the first column is a first name and not a
    // telephone number.
    return pairs(kFirstAndMiddleNamesOfLast, {lastName});
}

} // namespace kest
