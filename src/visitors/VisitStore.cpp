#include "visitors/VisitStore.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QRandomGenerator>
#include <QSqlQuery>

namespace kest {

namespace {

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

const QString kSelectDeptCodes =
    QStringLiteral("select dept_code from dept_mast order by dept_code");
const QString kSelectEmpFirstNames = QStringLiteral(
    "select distinct first_name from empmast where lower(dept_code) = lower(?) "
    "order by first_name");
// A missing middle name reads as the empty text, so such an employee can still be chosen.
const QString kSelectEmpMiddleNames = QStringLiteral(
    "select distinct coalesce(middle_name, '') from empmast "
    "where lower(first_name) = lower(?) and lower(dept_code) = lower(?) order by 1");
const QString kSelectEmpLastNames = QStringLiteral(
    "select distinct last_name from empmast where lower(first_name) = lower(?) "
    "and lower(coalesce(middle_name, '')) = lower(?) and lower(dept_code) = lower(?) "
    "order by last_name");
const QString kSelectEmpContacts = QStringLiteral(
    "select empmast.mailid, dept_mast.dept_name, empmast.emp_id from empmast, dept_mast "
    "where lower(empmast.first_name) = lower(?) "
    "and lower(coalesce(empmast.middle_name, '')) = lower(?) "
    "and lower(empmast.last_name) = lower(?) and lower(dept_mast.dept_code) = lower(?) "
    "and lower(empmast.dept_code) = lower(dept_mast.dept_code) order by empmast.emp_id");
const QString kSelectEmpById = QStringLiteral(
    "select first_name, middle_name, last_name, dept_code, mailid from empmast "
    "where lower(emp_id) = lower(?)");

// PostgreSQL: other desks may still read while a pass is issued, but not issue one.
const QString kLockVisitsPostgres =
    QStringLiteral("lock table visitor_information in exclusive mode");
const QString kInsertToken =
    QStringLiteral("insert into kest_pass_token (issue_token, gatepass_num) values (?, ?)");
// The pass of a token, read from the stored visit itself.
const QString kSelectPassOfToken = QStringLiteral(
    "select visitor_information.gatepass_num from kest_pass_token, visitor_information "
    "where kest_pass_token.issue_token = ? "
    "and visitor_information.gatepass_num = kest_pass_token.gatepass_num");
const QString kInsertVisit = QStringLiteral(
    "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
    "address, vist_company, contact_no, emp_id, purpose, meeting_date, timein, timeout) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, null)");

const QString kDeleteItemsOfPass = QStringLiteral("delete from itemdetail where gatepass_no = ?");
const QString kInsertItem = QStringLiteral(
    "insert into itemdetail (gatepass_no, item1, item1SrNo, totNoItem) values (?, ?, ?, ?)");
const QString kUpdateItemQuantity =
    QStringLiteral("update visitor_information set itemquantity = ? where gatepass_num = ?");
const QString kUpdateSlipItems = QStringLiteral(
    "update visitor_information set item1 = ?, item2 = ?, item3 = ?, itemquantity = ? "
    "where gatepass_num = ?");

const QString kSelectOpenPasses = QStringLiteral(
    "select gatepass_num from visitor_information where meeting_date = ? and timeout is null "
    "and gatepass_num is not null order by gatepass_num");
const QString kSelectItemsOfPass =
    QStringLiteral("select item1, item1SrNo from itemdetail where gatepass_no = ?");
const QString kUpdateTimeOut =
    QStringLiteral("update visitor_information set timeout = ? where gatepass_num = ?");
const QString kDeleteReturnedItem = QStringLiteral(
    "delete from itemdetail where gatepass_no = ? and lower(trim(item1)) = lower(?)");

// An empty field is stored as the empty text, as it always was, never as NULL (a null QString
// would be bound as NULL).
QString text(const QString &value) { return value.isNull() ? QStringLiteral("") : value; }

QSqlError passNotStored(qint64 number)
{
    return makeError(VisitStore::tr("Gate pass %1 is not stored.").arg(number));
}

} // namespace

VisitStore::VisitStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<qint64> VisitStore::nextGatePassNumber() const
{
    DbResult<qint64> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectMaxGatePass) || !query.next()) {
        result.error = failureOf(query);
        return result;
    }
    const QVariant max = query.value(0);
    result.value = max.isNull() ? 1 : max.toLongLong() + 1;
    return result;
}

DbResult<std::optional<EarlierVisitor>> VisitStore::findEarlierVisitor(const QString &firstName) const
{
    DbResult<std::optional<EarlierVisitor>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectEarlierVisitor, {text(firstName)})) {
        result.error = failureOf(query);
        return result;
    }
    if (!query.next() && !query.lastError().isValid()
        && !execBound(query, kSelectEarlierVisitorWithoutNumber, {text(firstName)})) {
        result.error = query.lastError();
        return result;
    }
    if (query.isValid() || query.next()) {
        const QVariant contact = query.value(4);
        result.value = EarlierVisitor{textFromSql(query.value(0)), textFromSql(query.value(1)),
                                      textFromSql(query.value(2)), textFromSql(query.value(3)),
                                      contact.isNull() ? QString()
                                                       : QString::number(contact.toLongLong())};
    } else if (query.lastError().isValid()) {
        result.error = failureOf(query);
    }
    return result;
}

DbResult<QStringList> VisitStore::departmentCodes() const
{
    return queryTexts(m_db, kSelectDeptCodes, {});
}

DbResult<QStringList> VisitStore::employeeFirstNames(const QString &deptCode) const
{
    return queryTexts(m_db, kSelectEmpFirstNames, {text(deptCode)});
}

DbResult<QStringList> VisitStore::employeeMiddleNames(const QString &deptCode,
                                                      const QString &firstName) const
{
    return queryTexts(m_db, kSelectEmpMiddleNames, {text(firstName), text(deptCode)});
}

DbResult<QStringList> VisitStore::employeeLastNames(const QString &deptCode,
                                                    const QString &firstName,
                                                    const QString &middleName) const
{
    return queryTexts(m_db, kSelectEmpLastNames, {text(firstName), text(middleName), text(deptCode)});
}

DbResult<QList<EmployeeContact>> VisitStore::employeeContacts(const QString &deptCode,
                                                              const QString &firstName,
                                                              const QString &middleName,
                                                              const QString &lastName) const
{
    DbResult<QList<EmployeeContact>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectEmpContacts, {text(firstName), text(middleName), text(lastName), text(deptCode)})) {
        result.error = failureOf(query);
        return result;
    }
    while (query.next()) {
        result.value.append({textFromSql(query.value(0)), textFromSql(query.value(1)),
                             textFromSql(query.value(2))});
    }
    if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

DbResult<std::optional<EmployeeNames>> VisitStore::employeeById(const QString &empId) const
{
    DbResult<std::optional<EmployeeNames>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectEmpById, {text(empId)})) {
        result.error = failureOf(query);
        return result;
    }
    if (query.next()) {
        result.value = EmployeeNames{textFromSql(query.value(0)), textFromSql(query.value(1)),
                                     textFromSql(query.value(2)), textFromSql(query.value(3)),
                                     textFromSql(query.value(4))};
    } else if (query.lastError().isValid()) {
        result.error = failureOf(query);
    }
    return result;
}

qint64 VisitStore::newIssueToken()
{
    return qint64(QRandomGenerator::system()->generate64() >> 1);
}

DbResult<std::optional<qint64>> VisitStore::passOfToken(qint64 issueToken) const
{
    DbResult<std::optional<qint64>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectPassOfToken, {issueToken})) {
        result.error = failureOf(query);
        return result;
    }
    if (query.next())
        result.value = query.value(0).toLongLong();
    else if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

DbResult<qint64> VisitStore::issue(const VisitEntry &visit) const
{
    return issue(visit, newIssueToken());
}

DbResult<qint64> VisitStore::issue(const VisitEntry &visit, qint64 issueToken) const
{
    // Storing the pass twice is prevented by the token, not by luck: every try looks for it
    // first, so a try whose commit went unanswered is settled before anything is stored again.
    return withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        DbResult<qint64> result;
        const auto earlier = passOfToken(issueToken);
        if (!earlier.ok() || earlier.value) {
            result.error = earlier.error;
            result.value = earlier.value.value_or(0);
            return result;
        }
        return storeNewPass(visit, issueToken);
    });
}

DbResult<qint64> VisitStore::storeNewPass(const VisitEntry &visit, qint64 issueToken) const
{
    DbResult<qint64> result;
    // The write lock is taken before the maximum is read, so the number read is still free
    // when the row is written.
    Transaction tx(m_db, true);
    if (!tx.begin()) {
        result.error = tx.error();
        return result;
    }
    QSqlQuery query(m_db);
    if (Database::backendOf(m_db) == Backend::PostgreSQL
        && !execBound(query, kLockVisitsPostgres)) {
        result.error = failureOf(query);
        return result;
    }
    const DbResult<qint64> next = nextGatePassNumber();
    if (!next.ok()) {
        result.error = next.error;
        return result;
    }
    if (!execBound(query, kInsertVisit,
                   {next.value, text(visit.firstName), text(visit.middleName),
                    text(visit.lastName), text(visit.address), text(visit.company),
                    visit.contactNo, text(visit.empId), visit.purpose + QLatin1Char(' '),
                    sqlDate(visit.meetingDate), sqlTime(visit.timeIn)})
        || !execBound(query, kInsertToken, {issueToken, next.value})) {
        result.error = failureOf(query);
        return result;
    }
    if (!tx.commit()) {
        result.error = tx.error();
        return result;
    }
    // The number shown and printed is the one read back from the committed row.
    const auto stored = passOfToken(issueToken);
    if (!stored.ok()) {
        result.error = stored.error;
        return result;
    }
    if (!stored.value) {
        result.error = makeError(QStringLiteral("The gate pass was not stored."));
        return result;
    }
    result.value = *stored.value;
    return result;
}

QSqlError VisitStore::storeItems(qint64 gatePassNumber, const QList<CarriedItem> &slots,
                                 int total) const
{
    // Running it twice stores the same: it is made again after a lost connection.
    return withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        Transaction tx(m_db);
        if (!tx.begin())
            return tx.error();
        QSqlQuery query(m_db);
        // A second "Ok" for the same pass replaces its items instead of adding more.
        if (!execBound(query, kDeleteItemsOfPass, {gatePassNumber}))
            return failureOf(query);
        for (const CarriedItem &slot : slots) {
            if (!execBound(query, kInsertItem, {gatePassNumber, text(slot.serial), text(slot.description), total}))
                return failureOf(query);
        }
        if (!execBound(query, kUpdateItemQuantity, {total, gatePassNumber}))
            return failureOf(query);
        if (query.numRowsAffected() < 1)
            return passNotStored(gatePassNumber);
        if (!tx.commit())
            return tx.error();
        return QSqlError();
    });
}

QSqlError VisitStore::storeSlipItems(qint64 gatePassNumber, const QStringList &itemTexts,
                                     std::optional<int> quantity) const
{
    // Running it twice stores the same: it is made again after a lost connection.
    return withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        const auto item = [&](int i) { return text(i < itemTexts.size() ? itemTexts.at(i) : QString()); };
        Transaction tx(m_db);
        if (!tx.begin())
            return tx.error();
        QSqlQuery query(m_db);
        const QVariant total = quantity ? QVariant(*quantity) : QVariant(QMetaType(QMetaType::Int));
        if (!execBound(query, kUpdateSlipItems, {item(0), item(1), item(2), total, gatePassNumber}))
            return failureOf(query);
        if (query.numRowsAffected() < 1)
            return passNotStored(gatePassNumber);
        if (!tx.commit())
            return tx.error();
        return QSqlError();
    });
}

DbResult<QList<qint64>> VisitStore::openPasses(const QDate &day) const
{
    DbResult<QList<qint64>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectOpenPasses, {sqlDate(day)})) {
        result.error = failureOf(query);
        return result;
    }
    while (query.next())
        result.value.append(query.value(0).toLongLong());
    if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

DbResult<QList<CarriedItem>> VisitStore::itemsOf(qint64 gatePassNumber) const
{
    DbResult<QList<CarriedItem>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectItemsOfPass, {gatePassNumber})) {
        result.error = failureOf(query);
        return result;
    }
    while (query.next())
        result.value.append({textFromSql(query.value(0)), textFromSql(query.value(1))});
    if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

QSqlError VisitStore::recordTimeOut(qint64 gatePassNumber, const QTime &timeOut,
                                    const QStringList &returnedSerials) const
{
    // Running it twice stores the same: it is made again after a lost connection.
    return withReconnect(m_db, Rerun::EvenAfterCommit, [&] {
        Transaction tx(m_db);
        if (!tx.begin())
            return tx.error();
        QSqlQuery query(m_db);
        if (!execBound(query, kUpdateTimeOut, {sqlTime(timeOut), gatePassNumber}))
            return failureOf(query);
        if (query.numRowsAffected() < 1)
            return passNotStored(gatePassNumber);
        for (const QString &serial : returnedSerials) {
            if (serial.trimmed().isEmpty())
                continue; // an item without a serial number cannot be told apart: it stays
            if (!execBound(query, kDeleteReturnedItem, {gatePassNumber, serial.trimmed()}))
                return failureOf(query);
        }
        if (!tx.commit())
            return tx.error();
        return QSqlError();
    });
}

} // namespace kest
