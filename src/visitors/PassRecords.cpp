/*
 * Reads and records what happens to a stored pass. slipOf rebuilds the slip from the visit, the
 * masters and the item rows, and adds its signed code. reprint and recordSavedAsPdf add
 * kest_pass_print rows. mayVoid and voidPass govern kest_pass_void. Each change stores its row and
 * its audit entry in one transaction, using the desk and user of this PassRecords.
 */
#include "visitors/PassRecords.h"

#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "visitors/PassCode.h"
#include "visitors/VisitStore.h"

namespace kest {

namespace {

// The employee and department as the masters hold them now.
const QString kSelectSlip = QStringLiteral(R"(
select v.first_name, v.middle_name, v.last_name, v.vist_company, v.meeting_date, v.timein,
       v.purpose, v.item1, v.item2, v.item3, e.first_name, e.middle_name, e.last_name, d.dept_name
from visitor_information v
left join empmast e on lower(e.emp_id) = lower(v.emp_id)
left join dept_mast d on lower(d.dept_code) = lower(e.dept_code)
where v.gatepass_num = ?)");

// copy_no 0 marks the first slip, and reprints take 1 and up.
const QString kInsertPrint = QStringLiteral(
    "insert into kest_pass_print (gatepass_num, copy_no, printed_on, printed_at, desk, "
    "user_name, medium) values (?, ?, ?, ?, ?, ?, ?)");
// The result is null when no print row exists for the pass yet.
const QString kSelectLastCopy =
    QStringLiteral("select max(copy_no) from kest_pass_print where gatepass_num = ?");
// PostgreSQL: two desks reprinting the same pass take turns for the copy number.
const QString kLockPrintsPostgres = QStringLiteral("lock table kest_pass_print in exclusive mode");

const QString kSelectVisitDate =
    QStringLiteral("select meeting_date from visitor_information where gatepass_num = ?");
const QString kSelectVoid = QStringLiteral(
    "select voided_on, voided_at, voided_by, reason from kest_pass_void where gatepass_num = ?");
const QString kInsertVoid = QStringLiteral(
    "insert into kest_pass_void (gatepass_num, voided_on, voided_at, voided_by, reason) "
    "values (?, ?, ?, ?, ?)");
// This is the user of the latest PassIssued audit entry for the number.
const QString kSelectIssuer = QStringLiteral(
    "select user_name from kest_audit where action = ? and subject = ? order by seq desc limit 1");

// The date of the visit holding the number (invalid when none is stored with it); nothing when
// no visit holds it.
DbResult<std::optional<QDate>> visitDate(const QSqlDatabase &db, qint64 gatePassNumber)
{
    return queryFirstRow(db, kSelectVisitDate, {gatePassNumber},
                         [](const QSqlQuery &query) { return dateFromSql(query.value(0)); });
}

// Milliseconds are dropped, so stored times are whole seconds.
QTime wholeSeconds(const QTime &time) { return QTime(time.hour(), time.minute(), time.second()); }

} // namespace

// An empty desk falls back to this machine's desk name from AuditTrail.
PassRecords::PassRecords(QSqlDatabase db, const Clock &clock, Session session, QString desk)
    : m_db(std::move(db))
    , m_clock(clock)
    , m_session(std::move(session))
    , m_desk(desk.isEmpty() ? AuditTrail::localDesk() : std::move(desk))
{
}

DbResult<std::optional<GatePassSlip>> PassRecords::slipOf(qint64 gatePassNumber) const
{
    auto read = queryFirstRow(m_db, kSelectSlip, {gatePassNumber}, [&](const QSqlQuery &query) {
        const auto text = [&](int column) { return textFromSql(query.value(column)); };
        GatePassSlip slip;
        slip.gatePassNumber = gatePassNumber;
        slip.visitorFirstName = text(0);
        slip.visitorMiddleName = text(1);
        slip.visitorLastName = text(2);
        slip.company = text(3);
        // The slip shows its date month first, unlike voidedText, which puts the day first.
        slip.date = formatDate(dateFromSql(query.value(4)), DateForm::MonthDayYearHyphen);
        slip.timeIn = formatTime(timeFromSql(query.value(5)));
        // Stored with a trailing blank after the purpose chosen.
        slip.purpose = text(6).trimmed();
        slip.items = {text(7), text(8), text(9)};
        slip.employeeFirstName = text(10);
        slip.employeeMiddleName = text(11);
        slip.employeeLastName = text(12);
        slip.department = text(13);
        return slip;
    });
    // A read error, or a number with no visit, is returned as it is.
    if (!read.ok() || !read.value)
        return read;
    GatePassSlip &slip = *read.value;
    // A slip never printed has its items only in the item rows.
    if (slip.items.join(QString()).trimmed().isEmpty()) {
        const auto rows = VisitStore(m_db).itemsOf(gatePassNumber);
        if (!rows.ok())
            return rows.status();
        // The slots are reset to kItemSlots blanks and then filled from the first rows. Extra rows
        // are ignored, and missing ones leave blanks.
        slip.items = QStringList(kItemSlots, QString());
        for (int slot = 0; slot < kItemSlots && slot < rows.value.size(); ++slot)
            slip.items[slot] = rows.value.at(slot).description;
    }
    // This may create the site's secret, when no desk has stored one yet.
    const auto code = PassCode::ofDatabase(m_db);
    if (!code.ok())
        return code.status();
    slip.passCode = code.value.payloadFor(gatePassNumber);
    return read;
}

DbStatus PassRecords::appendFirstSlip(QSqlQuery &query, qint64 gatePassNumber,
                                      const QString &medium, const QDateTime &at,
                                      const QString &desk, const QString &user)
{
    return runStatement(query, kInsertPrint,
                        {gatePassNumber, 0, sqlDate(at.date()), sqlTime(wholeSeconds(at.time())),
                         sqlText(desk), sqlText(user), medium});
}

DbStatus PassRecords::recordSavedAsPdf(qint64 gatePassNumber) const
{
    const QDateTime now = m_clock.now();
    // The print row and the audit entry go in one transaction, so a failure stores neither.
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        if (const DbStatus stored = appendFirstSlip(query, gatePassNumber, SlipMedium::Pdf, now,
                                                    m_desk, m_session.userName);
            !stored.ok())
            return stored;
        return AuditTrail(m_db, m_desk)
            .append(query,
                    {m_session.userName,
                     AuditAction::SlipSavedAsPdf,
                     QString::number(gatePassNumber),
                     {}});
    });
}

DbResult<GatePassSlip, PassRecords::ReprintRefusal> PassRecords::reprint(
    qint64 gatePassNumber, const std::function<bool(const GatePassSlip &)> &print) const
{
    using Result = DbResult<GatePassSlip, ReprintRefusal>;
    // The slip and the void are checked before the transaction, so a missing or void pass never
    // takes the lock.
    const auto slip = slipOf(gatePassNumber);
    if (!slip.ok())
        return slip.status();
    if (!slip.value)
        return ReprintRefusal::NotStored;
    const auto voided = voidOf(gatePassNumber);
    if (!voided.ok())
        return voided.status();
    if (voided.value)
        return ReprintRefusal::Voided;

    const QDateTime now = m_clock.now();
    GatePassSlip copy = *slip.value;
    bool printed = true;
    const DbStatus stored = inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // Without the lock, two desks could read the same maximum and store the same copy number.
        // Other backends run no lock statement.
        if (Database::backendOf(m_db) == Backend::PostgreSQL) {
            if (const DbStatus locked = runStatement(query, kLockPrintsPostgres); !locked.ok())
                return locked;
        }
        if (const DbStatus read = runStatement(query, kSelectLastCopy, {gatePassNumber});
            !read.ok())
            return read;
        // Reprints count from 1, whether or not the first slip was printed.
        const int last = query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
        copy.copyNumber = last + 1;
        // The row is inserted before printing, so the number is taken while the lock is held.
        if (const DbStatus inserted =
                runStatement(query, kInsertPrint,
                             {gatePassNumber, copy.copyNumber, sqlDate(now.date()),
                              sqlTime(wholeSeconds(now.time())), sqlText(m_desk),
                              sqlText(m_session.userName), SlipMedium::Printer});
            !inserted.ok())
            return inserted;
        // Printed before the audit entry, so the chain's lock is not held while printing.
        if (!print(copy)) {
            // The flag tells a printer failure apart from a database failure, since both end the
            // transaction with an error.
            printed = false;
            return makeError(tr("The slip was not printed."));
        }
        return AuditTrail(m_db, m_desk)
            .append(query,
                    {m_session.userName, AuditAction::SlipReprinted,
                     QString::number(gatePassNumber),
                     QStringLiteral("COPY %1").arg(copy.copyNumber)});
    });
    // Checked before `stored`, so a printer failure is reported as NotPrinted and not as the error
    // it caused.
    if (!printed)
        return ReprintRefusal::NotPrinted;
    if (!stored.ok())
        return Result(stored);
    // The returned slip carries the copy number that was stored and printed.
    return copy;
}

DbResult<std::optional<PassVoid>> PassRecords::voidOf(qint64 gatePassNumber) const
{
    return queryFirstRow(m_db, kSelectVoid, {gatePassNumber}, [&](const QSqlQuery &query) {
        return PassVoid{gatePassNumber, dateFromSql(query.value(0)), timeFromSql(query.value(1)),
                        textFromSql(query.value(2)), textFromSql(query.value(3))};
    });
}

DbResult<QString> PassRecords::issuedBy(qint64 gatePassNumber) const
{
    const auto user =
        queryFirstRow(m_db, kSelectIssuer,
                      {auditActionName(AuditAction::PassIssued), QString::number(gatePassNumber)},
                      [](const QSqlQuery &query) { return textFromSql(query.value(0)); });
    if (!user.ok())
        return user.status();
    // No PassIssued entry gives an empty name, which mayVoid refuses.
    return user.value.value_or(QString());
}

DbResult<bool> PassRecords::mayVoid(qint64 gatePassNumber) const
{
    // The administrator may always void. Otherwise the user must be logged in, the visit must be
    // dated today, and the user must match the issuer, ignoring case.
    if (m_session.isAdministrator())
        return true;
    if (!m_session.loggedIn)
        return false;
    const auto day = visitDate(m_db, gatePassNumber);
    if (!day.ok())
        return day.status();
    // No visit, or a date other than today, refuses. An invalid stored date never equals today.
    if (!day.value || *day.value != m_clock.today())
        return false;
    const auto issuer = issuedBy(gatePassNumber);
    if (!issuer.ok())
        return issuer.status();
    return !issuer.value.isEmpty()
        && issuer.value.compare(m_session.userName, Qt::CaseInsensitive) == 0;
}

DbResult<void, PassRecords::VoidRefusal> PassRecords::voidPass(qint64 gatePassNumber,
                                                               const QString &reason) const
{
    // Runs of whitespace are collapsed, so "  lost   card " is stored as "lost card" and a reason
    // of only blanks gives NoReason.
    const QString why = reason.simplified();
    if (why.isEmpty())
        return VoidRefusal::NoReason;
    // Here the permission is checked before an earlier void, so a user who may not void gets
    // NotAllowed even for a pass that is already void.
    const auto stored = visitDate(m_db, gatePassNumber);
    if (!stored.ok())
        return stored.status();
    if (!stored.value)
        return VoidRefusal::NotStored;
    const auto allowed = mayVoid(gatePassNumber);
    if (!allowed.ok())
        return allowed.status();
    if (!allowed.value)
        return VoidRefusal::NotAllowed;
    const auto earlier = voidOf(gatePassNumber);
    if (!earlier.ok())
        return earlier.status();
    if (earlier.value)
        return VoidRefusal::AlreadyVoid;

    const QDateTime now = m_clock.now();
    // The void row and its audit entry are stored together or not at all.
    const DbStatus done = inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        if (const DbStatus inserted =
                runStatement(query, kInsertVoid,
                             {gatePassNumber, sqlDate(now.date()),
                              sqlTime(wholeSeconds(now.time())), sqlText(m_session.userName), why});
            !inserted.ok())
            return inserted;
        return AuditTrail(m_db, m_desk)
            .append(query,
                    {m_session.userName, AuditAction::PassVoided, QString::number(gatePassNumber),
                     why});
    });
    if (!done.ok()) {
        // Another desk voided it first: the unique index refused the second.
        const auto after = voidOf(gatePassNumber);
        // Only when a void is found after the failure is it reported as AlreadyVoid; otherwise the
        // original error is returned.
        if (after.ok() && after.value)
            return VoidRefusal::AlreadyVoid;
        return DbResult<void, VoidRefusal>(done);
    }
    return {};
}

QString PassRecords::voidedText(const PassVoid &voided)
{
    return tr("Gate pass %1 was voided on %2.")
        .arg(voided.gatePassNumber)
        .arg(formatDate(voided.voidedOn, DateForm::DayMonthYearHyphen));
}

} // namespace kest
