/*
 * Reads and writes visits in visitor_information: the employee lists the entry form offers, the
 * earlier visitor a first name recalls, and each pass's issue, items, slip and time out. Issuing
 * is keyed by an issue token stored beside the pass in kest_pass_token: every try looks the token
 * up first and, only when it is absent, takes the next number and inserts visit, token, arrival
 * and audit in one transaction. The later changes run through changeWithReconnect and store the
 * same when rerun; updateOnePass turns an update that touched no row into a "not stored" error.
 */
#include "visitors/VisitStore.h"

#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "expected/ExpectedVisitStore.h"
#include "visitors/PassRecords.h"

#include <QRandomGenerator>

namespace kest {

namespace {

// Null on an empty table, which nextGatePassNumber turns into 1.
const QString kSelectMaxGatePass =
    QStringLiteral("select max(gatepass_num) from visitor_information");

// The visit with the highest number, read straight from the index of first name and number;
// rows without a number (second rows of a visit in older files) only when no other is stored.
const QString kSelectEarlierVisitor = QStringLiteral(
    "select middle_name, last_name, address, vist_company, contact_no from visitor_information "
    "where lower(first_name) = lower(?) and gatepass_num is not null "
    "order by gatepass_num desc limit 1");
const QString kSelectEarlierVisitorWithoutNumber = QStringLiteral(
    "select middle_name, last_name, address, vist_company, contact_no from visitor_information "
    "where lower(first_name) = lower(?) and gatepass_num is null limit 1");

// Department codes and names compare in lower case throughout these queries, so "hr" finds
// employees of "HR".
const QString kSelectEmpFirstNames =
    QStringLiteral("select distinct first_name from empmast where lower(dept_code) = lower(?) "
                   "order by first_name");
// A missing middle name reads as the empty text, so such an employee can still be chosen.
const QString kSelectEmpMiddleNames =
    QStringLiteral("select distinct coalesce(middle_name, '') from empmast "
                   "where lower(first_name) = lower(?) and lower(dept_code) = lower(?) order by 1");
// The middle name is matched through coalesce, so the empty text offered by employeeMiddleNames
// finds employees stored with none.
const QString kSelectEmpLastNames = QStringLiteral(
    "select distinct last_name from empmast where lower(first_name) = lower(?) "
    "and lower(coalesce(middle_name, '')) = lower(?) and lower(dept_code) = lower(?) "
    "order by last_name");
// Employee and department join on the lower-cased code; several employees with the same names come
// back ordered by emp_id.
const QString kSelectEmpContacts = QStringLiteral(
    "select empmast.mailid, dept_mast.dept_name, empmast.emp_id from empmast, dept_mast "
    "where lower(empmast.first_name) = lower(?) "
    "and lower(coalesce(empmast.middle_name, '')) = lower(?) "
    "and lower(empmast.last_name) = lower(?) and lower(dept_mast.dept_code) = lower(?) "
    "and lower(empmast.dept_code) = lower(dept_mast.dept_code) order by empmast.emp_id");

// PostgreSQL: other desks may still read while a pass is issued, but not issue one.
const QString kLockVisitsPostgres =
    QStringLiteral("lock table visitor_information in exclusive mode");
// One row per issued pass: the token a try presents and the number it got.
const QString kInsertToken =
    QStringLiteral("insert into kest_pass_token (issue_token, gatepass_num) values (?, ?)");
// The pass of a token, read from the stored visit itself.
const QString kSelectPassOfToken = QStringLiteral(
    "select visitor_information.gatepass_num from kest_pass_token, visitor_information "
    "where kest_pass_token.issue_token = ? "
    "and visitor_information.gatepass_num = kest_pass_token.gatepass_num");
// The time out is written null: a new pass is open until recordTimeOut sets it.
const QString kInsertVisit = QStringLiteral(
    "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
    "address, vist_company, contact_no, emp_id, purpose, meeting_date, timein, timeout) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, null)");

const QString kUpdateItemQuantity =
    QStringLiteral("update visitor_information set itemquantity = ? where gatepass_num = ?");
const QString kUpdateSlipItems = QStringLiteral(
    "update visitor_information set item1 = ?, item2 = ?, item3 = ?, itemquantity = ? "
    "where gatepass_num = ?");

// Open means: of that day, with no time out, with a number, and not listed in kest_pass_void;
// ordered by number.
const QString kSelectOpenPasses = QStringLiteral(
    "select gatepass_num from visitor_information v where meeting_date = ? and timeout is null "
    "and gatepass_num is not null "
    "and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num) "
    "order by gatepass_num");
const QString kUpdateTimeOut =
    QStringLiteral("update visitor_information set timeout = ? where gatepass_num = ?");

const QString kSelectPassAtGate =
    QStringLiteral("select meeting_date, timeout from visitor_information where gatepass_num = ?");

// Returned when an update touched no row, that is, no pass has that number.
QSqlError passNotStored(qint64 number)
{
    return makeError(VisitStore::tr("Gate pass %1 is not stored.").arg(number));
}

} // namespace

VisitStore::VisitStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<qint64> VisitStore::nextGatePassNumber() const
{
    const auto max = queryValue(m_db, kSelectMaxGatePass);
    if (!max.ok())
        return max.status();
    // Example: with passes 1 to 60 stored, the maximum is 60 and the next is 61; an empty table
    // gives 1.
    return max.value.isNull() ? 1 : max.value.toLongLong() + 1;
}

DbResult<std::optional<EarlierVisitor>> VisitStore::findEarlierVisitor(
    const QString &firstName) const
{
    const auto read = [](const QSqlQuery &query) {
        return EarlierVisitor{textFromSql(query.value(0)), textFromSql(query.value(1)),
                              textFromSql(query.value(2)), textFromSql(query.value(3)),
                              telephoneFromSql(query.value(4))};
    };
    // Numbered visits first; a row without a number (older files) only when there is none.
    auto numbered = queryFirstRow(m_db, kSelectEarlierVisitor, {sqlText(firstName)}, read);
    // An error is returned without running the second query.
    if (!numbered.ok() || numbered.value)
        return numbered;
    return queryFirstRow(m_db, kSelectEarlierVisitorWithoutNumber, {sqlText(firstName)}, read);
}

DbResult<QStringList> VisitStore::employeeFirstNames(const QString &departmentCode) const
{
    return queryTexts(m_db, kSelectEmpFirstNames, {sqlText(departmentCode)});
}

DbResult<QStringList> VisitStore::employeeMiddleNames(const QString &departmentCode,
                                                      const QString &firstName) const
{
    // Arguments go in the order the query names them, first name before department, not in the
    // order of this method's parameters.
    return queryTexts(m_db, kSelectEmpMiddleNames, {sqlText(firstName), sqlText(departmentCode)});
}

DbResult<QStringList> VisitStore::employeeLastNames(const QString &departmentCode,
                                                    const QString &firstName,
                                                    const QString &middleName) const
{
    // Same reordering: first, middle and last name before the department code.
    return queryTexts(m_db, kSelectEmpLastNames,
                      {sqlText(firstName), sqlText(middleName), sqlText(departmentCode)});
}

DbResult<QList<EmployeeContact>> VisitStore::employeeContacts(const QString &departmentCode,
                                                              const QString &firstName,
                                                              const QString &middleName,
                                                              const QString &lastName) const
{
    return queryRows(
        m_db, kSelectEmpContacts,
        {sqlText(firstName), sqlText(middleName), sqlText(lastName), sqlText(departmentCode)},
        [](const QSqlQuery &query) {
            // Mail id, department name and employee id, in the query's column order.
            return EmployeeContact{textFromSql(query.value(0)), textFromSql(query.value(1)),
                                   textFromSql(query.value(2))};
        });
}

// Shifted right by one so the 64-bit random value fits a non-negative qint64, from 0 to 2^63 - 1.
qint64 VisitStore::newIssueToken() { return qint64(QRandomGenerator::system()->generate64() >> 1); }

// Joins the token to the stored visit row, so a token whose visit row is gone finds nothing.
DbResult<std::optional<qint64>> VisitStore::passOfToken(qint64 issueToken) const
{
    return queryFirstRow(m_db, kSelectPassOfToken, {issueToken},
                         [](const QSqlQuery &query) { return query.value(0).toLongLong(); });
}

DbResult<qint64> VisitStore::issue(const VisitEntry &visit) const
{
    // A new token per call: a caller that must retry the same pass keeps one token and calls the
    // three-argument issue instead.
    return issue(visit, newIssueToken());
}

DbResult<qint64> VisitStore::issue(const VisitEntry &visit, qint64 issueToken,
                                   const std::optional<QString> &watchListOverride) const
{
    // Storing the pass twice is prevented by the token, not by luck: every try looks for it
    // first, so a try whose commit went unanswered is settled before anything is stored again.
    return withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        // Looked up on every rerun, also after an unanswered commit: a token found means that try
        // did commit, and its number is returned without storing again.
        const auto earlier = passOfToken(issueToken);
        if (!earlier.ok())
            return DbResult<qint64>(earlier.error);
        if (earlier.value)
            return DbResult<qint64>(*earlier.value);
        // storeNewPass runs its own transaction; withReconnect repeats this whole lambda, lookup
        // included, after a lost connection.
        return storeNewPass(visit, issueToken, watchListOverride);
    });
}

DbResult<qint64> VisitStore::storeNewPass(const VisitEntry &visit, qint64 issueToken,
                                          const std::optional<QString> &watchListOverride) const
{
    // The write lock is taken before the maximum is read, so the number read is still free
    // when the row is written.
    const DbStatus stored = inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // Only the PostgreSQL backend locks the table explicitly.
        if (Database::backendOf(m_db) == Backend::PostgreSQL) {
            if (const DbStatus locked = runStatement(query, kLockVisitsPostgres); !locked.ok())
                return locked;
        }
        const DbResult<qint64> next = nextGatePassNumber();
        if (!next.ok())
            return next.status();
        if (const DbStatus inserted =
                runStatement(query, kInsertVisit,
                             {next.value, sqlText(visit.firstName), sqlText(visit.middleName),
                              sqlText(visit.lastName), sqlText(visit.address),
                              sqlText(visit.company), sqlText(visit.telephone),
                              sqlText(visit.employeeId), visit.purpose + QLatin1Char(' '),
                              sqlDate(visit.meetingDate), sqlTime(visit.timeIn)});
            !inserted.ok())
            return inserted;
        // The token row shares the visit's transaction, so the token is found only once its pass
        // is committed.
        if (const DbStatus token = runStatement(query, kInsertToken, {issueToken, next.value});
            !token.ok())
            return token;
        QString issuedDetails = QStringLiteral("employee %1").arg(visit.employeeId);
        // Only a positive id names an expected visit; 0 or less skips the arrival.
        if (visit.expectedVisitId > 0) {
            // False when the visit is no longer expected: the pass is issued all the same and
            // the visit keeps what another desk (or a cancellation) made of it.
            const auto arrived =
                ExpectedVisitStore::recordArrival(query, visit.expectedVisitId, next.value);
            if (!arrived.ok())
                return arrived.status();
            if (arrived.value)
                issuedDetails += QStringLiteral(", expected visit %1").arg(visit.expectedVisitId);
        }
        // With a watch-list match let through, two audit entries under the same number: the issue,
        // then the override. Without one, the issue entry's status ends the transaction.
        if (const DbStatus issued = AuditTrail(m_db).append(
                query,
                {m_user, AuditAction::PassIssued, QString::number(next.value), issuedDetails});
            !issued.ok() || !watchListOverride)
            return issued;
        return AuditTrail(m_db).append(query,
                                       {m_user, AuditAction::WatchListOverridden,
                                        QString::number(next.value), *watchListOverride});
    });
    // A failed transaction returns its own status unchanged.
    if (!stored.ok())
        return stored;
    // The number shown and printed is the one read back from the committed row. The pass is
    // stored: a read back that fails leaves the desk as unsure as an unanswered commit (never
    // "nothing was stored"), and the token settles it once a server answers.
    const auto number = passOfToken(issueToken);
    if (!number.ok())
        return DbStatus(QSqlError(number.error.driverText(), number.error.databaseText(),
                                  number.error.type(), commitFailedCode()));
    // Committed, yet no row carries the token: reported as not stored.
    if (!number.value)
        return DbStatus(makeError(QStringLiteral("The gate pass was not stored.")));
    return *number.value;
}

DbStatus VisitStore::storeItems(qint64 gatePassNumber, const QList<CarriedItem> &slots,
                                int total) const
{
    // Running it twice stores the same: it is made again after a lost connection.
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
        // A second "Ok" for the same pass replaces its items instead of adding more.
        if (const DbStatus replaced = ItemStore::replaceItems(query, gatePassNumber, slots, total);
            !replaced.ok())
            return replaced;
        // The quantity goes on the visit row too; with no row for the number the whole change
        // fails as not stored.
        if (const DbStatus updated =
                updateOnePass(query, kUpdateItemQuantity, {total, gatePassNumber}, gatePassNumber);
            !updated.ok())
            return updated;
        return AuditTrail(m_db).append(query,
                                       {m_user, AuditAction::ItemsRecorded,
                                        QString::number(gatePassNumber),
                                        QStringLiteral("items: %1").arg(total)});
    });
}

DbStatus VisitStore::storeSlipItems(qint64 gatePassNumber, const QStringList &itemTexts,
                                    std::optional<int> quantity, const QDateTime &printedAt) const
{
    // The desk name is read once, outside the rerun, so the slip record and the audit entry name
    // the same desk.
    const QString desk = AuditTrail::localDesk();
    // An index past the list gives an empty QString, so with one item the second and third columns
    // get sqlText of the empty text.
    const auto item = [&](int i) { return sqlText(itemTexts.value(i)); };
    // No quantity writes a null of type Int, so the column is cleared rather than set to 0.
    const QVariant total = quantity ? QVariant(*quantity) : QVariant(QMetaType(QMetaType::Int));
    // Running it twice stores the same: it is made again after a lost connection.
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
        if (const DbStatus updated =
                updateOnePass(query, kUpdateSlipItems,
                              {item(0), item(1), item(2), total, gatePassNumber}, gatePassNumber);
            !updated.ok())
            return updated;
        if (const DbStatus printed = PassRecords::appendFirstSlip(
                query, gatePassNumber, SlipMedium::Printer, printedAt, desk, m_user);
            !printed.ok())
            return printed;
        return AuditTrail(m_db, desk)
            .append(query, {m_user, AuditAction::SlipPrinted, QString::number(gatePassNumber), {}});
    });
}

DbResult<QList<qint64>> VisitStore::openPasses(const QDate &day) const
{
    return queryRows(m_db, kSelectOpenPasses, {sqlDate(day)},
                     [](const QSqlQuery &query) { return query.value(0).toLongLong(); });
}

DbResult<QList<CarriedItem>> VisitStore::itemsOf(qint64 gatePassNumber) const
{
    return ItemStore(m_db).itemsOf(gatePassNumber);
}

DbStatus VisitStore::recordTimeOut(qint64 gatePassNumber, const QTime &timeOut,
                                   const QStringList &returnedSerials, PassNamedBy namedBy) const
{
    // Running it twice stores the same: it is made again after a lost connection.
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
        // The time out is set whatever it was: a second call with the same values stores the same,
        // a different time replaces the first.
        if (const DbStatus updated = updateOnePass(
                query, kUpdateTimeOut, {sqlTime(timeOut), gatePassNumber}, gatePassNumber);
            !updated.ok())
            return updated;
        if (const DbStatus removed =
                ItemStore::removeReturned(query, gatePassNumber, returnedSerials);
            !removed.ok())
            return removed;
        // Audit text such as "time out <time>, items leaving: 2, number typed" for two serials and
        // a typed number.
        return AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::TimeOut, QString::number(gatePassNumber),
             QStringLiteral("time out %1, items leaving: %2, %3")
                 .arg(sqlTime(timeOut).toString())
                 .arg(returnedSerials.size())
                 .arg(namedBy == PassNamedBy::Code ? QStringLiteral("code scanned")
                                                   : QStringLiteral("number typed"))});
    });
}

DbResult<std::optional<PassAtGate>> VisitStore::passAtGate(qint64 gatePassNumber) const
{
    return queryFirstRow(m_db, kSelectPassAtGate, {gatePassNumber}, [&](const QSqlQuery &query) {
        // A null timeout leaves timeOut empty: the visitor has not left.
        PassAtGate pass{gatePassNumber, dateFromSql(query.value(0)), std::nullopt};
        if (!query.value(1).isNull())
            pass.timeOut = timeFromSql(query.value(1));
        return pass;
    });
}

// Shared by every single-pass update here: runs the statement on the caller's query, inside the
// caller's transaction, then checks that a row was touched.
DbStatus VisitStore::updateOnePass(QSqlQuery &query, const QString &sql, const QVariantList &values,
                                   qint64 gatePassNumber)
{
    if (const DbStatus updated = runStatement(query, sql, values); !updated.ok())
        return updated;
    // The statement itself succeeded; without this check an update of a missing pass would go
    // through silently.
    if (query.numRowsAffected() < 1)
        return passNotStored(gatePassNumber);
    return {};
}

} // namespace kest
