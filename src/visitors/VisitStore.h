#pragma once

#include "data/ItemStore.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QTime>
#include <optional>

namespace kest {

// What "Gate Pass" stores for one visit.
struct VisitEntry
{
    QString firstName;
    QString middleName;
    QString lastName;
    QString address;
    QString company;
    QString telephone; // the telephone as typed digits: a leading zero is kept
    QString employeeId;
    QString purpose; // as chosen; stored with a trailing blank after it
    QDate meetingDate;
    QTime timeIn;
    // The announced visit this pass welcomes (kest_expected_visit); 0 for a walk-in. It is
    // marked arrived in the pass's own transaction, unless another desk welcomed it first.
    qint64 expectedVisitId = 0;
};

// The details of an earlier visit by the same first name.
struct EarlierVisitor
{
    QString middleName;
    QString lastName;
    QString address;
    QString company;
    QString telephone;
};

// The employee met, as the last-name look-up finds it.
struct EmployeeContact
{
    QString mailAddress;
    QString departmentName;
    QString employeeId;
};

// A pass as the gate finds it by its number, whatever day it was issued.
struct PassAtGate
{
    qint64 gatePassNumber = 0;
    QDate meetingDate;
    std::optional<QTime> timeOut; // none: the visitor is still inside
};

// How the guard named a pass at the gate: its number (typed or chosen from the list) or its
// code scanned.
enum class PassNamedBy { Number, Code };

// The visits (visitor_information): every change of the table is made here, the items carried
// with them through ItemStore in the same transaction.
class VisitStore
{
    Q_DECLARE_TR_FUNCTIONS(VisitStore)
public:
    // `user`: who is named in the audit entries of the changes made here.
    explicit VisitStore(QSqlDatabase db, QString user = {});

    // The number the next gate pass gets: the largest stored number plus 1, or 1 when no
    // pass is stored yet.
    DbResult<qint64> nextGatePassNumber() const;

    // The latest visit by this first name (letter case ignored), if there is one.
    DbResult<std::optional<EarlierVisitor>> findEarlierVisitor(const QString &firstName) const;

    // The cascade from department (DepartmentStore::codes) to employee. Codes and names match
    // whatever their case.
    DbResult<QStringList> employeeFirstNames(const QString &departmentCode) const;
    DbResult<QStringList> employeeMiddleNames(const QString &departmentCode,
                                              const QString &firstName) const;
    DbResult<QStringList> employeeLastNames(const QString &departmentCode, const QString &firstName,
                                            const QString &middleName) const;
    // Every employee of the department with these three names, in id order.
    DbResult<QList<EmployeeContact>> employeeContacts(const QString &departmentCode,
                                                      const QString &firstName,
                                                      const QString &middleName,
                                                      const QString &lastName) const;

    // Stores the visit under the next free number, with no time out, and returns that number
    // as read back from the stored row. The number is taken inside the same transaction as the
    // insert, so two desks never store the same number. `issueToken` names this one issue:
    // a pass already stored under it (by a try whose commit went unanswered) is returned
    // instead of storing another; a lost connection is reopened and the issue settled.
    // `watchListOverride`: the details of a watch-list match the desk let through, recorded
    // in the pass's own transaction under its number.
    DbResult<qint64> issue(const VisitEntry &visit, qint64 issueToken,
                           const std::optional<QString> &watchListOverride = std::nullopt) const;
    // The same with a new token.
    DbResult<qint64> issue(const VisitEntry &visit) const;
    static qint64 newIssueToken();
    // The pass stored under a token, if any.
    DbResult<std::optional<qint64>> passOfToken(qint64 issueToken) const;

    // The items carried on a pass: its item rows are replaced by one row per slot (empty
    // slots included) and the visit's itemquantity is set to `total`.
    DbStatus storeItems(qint64 gatePassNumber, const QList<CarriedItem> &slots, int total) const;

    // The printed slip's item texts and total on the visit's own row. `quantity` null: none.
    // The slip itself is recorded as the pass's first (copy 0), printed at `printedAt`.
    DbStatus storeSlipItems(qint64 gatePassNumber, const QStringList &itemTexts,
                            std::optional<int> quantity, const QDateTime &printedAt) const;

    // Numbers of the passes of `day` that have no time out yet, in number order.
    DbResult<QList<qint64>> openPasses(const QDate &day) const;
    // The item rows of a pass, in the order they were stored.
    DbResult<QList<CarriedItem>> itemsOf(qint64 gatePassNumber) const;

    // Closes a pass: writes its time out and removes the item rows whose serial number is
    // among `returnedSerials`. An unknown number is an error and changes nothing. `namedBy`:
    // how the guard named the pass, said in the audit entry.
    DbStatus recordTimeOut(qint64 gatePassNumber, const QTime &timeOut,
                           const QStringList &returnedSerials,
                           PassNamedBy namedBy = PassNamedBy::Number) const;

    // The pass of this number, of any day; nothing when no such pass is stored.
    DbResult<std::optional<PassAtGate>> passAtGate(qint64 gatePassNumber) const;

private:
    DbResult<qint64> storeNewPass(const VisitEntry &visit, qint64 issueToken,
                                  const std::optional<QString> &watchListOverride) const;
    // Runs an update of one pass; a number that matches no stored pass is an error.
    static DbStatus updateOnePass(QSqlQuery &query, const QString &sql, const QVariantList &values,
                                  qint64 gatePassNumber);

    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
