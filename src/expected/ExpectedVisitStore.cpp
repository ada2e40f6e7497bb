/*
 * Keeps the visits announced ahead in kest_expected_visit, together with their audit entries.
 * Every select and the insert share one column list, and visitFrom turns a row back into an
 * ExpectedVisit. Each public write first runs the visit checks outside any transaction. The
 * statements then run inside one changeWithReconnect body on a single query, with the audit entry
 * appended through that same query so that both commit or neither does. Updates and state changes
 * name the state a row must still have, so a visit that has left Expected is not touched.
 * applyCalendarEvent reconciles an event's stored visits with a new list, and recordArrival lets
 * the gate pass's own transaction close a visit.
 */
#include "expected/ExpectedVisitStore.h"

#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QStringList>

#include <algorithm>

namespace kest {

namespace {

// The shared column order: visitFrom reads indexes 0 to 22 and kInsert binds 23 placeholders in
// this order, so a column added here must be added in all three places.
#define KEST_EXPECTED_COLUMNS                                                                      \
    "visit_id, first_name, middle_name, last_name, vist_company, contact_no, mailid, emp_id, "     \
    "purpose, expected_on, from_time, until_time, items, announced_by, announced_on, source, "     \
    "state, gatepass_num, invitation_code, note, calendar_uid, calendar_sequence, address"

const QString kSelectVisit =
    QStringLiteral("select " KEST_EXPECTED_COLUMNS " from kest_expected_visit where visit_id = ?");
// A visit of any time of its day comes before the day's time windows, on both backends (their
// NULLs sort apart).
const QString kSelectBetween =
    QStringLiteral("select " KEST_EXPECTED_COLUMNS " from kest_expected_visit "
                   "where expected_on between ? and ? order by expected_on, "
                   "case when from_time is null then 0 else 1 end, from_time, visit_id");
// Within the same start time, ties go by last name before number, and only rows in the state bound
// second are returned.
const QString kSelectExpectedOn =
    QStringLiteral("select " KEST_EXPECTED_COLUMNS " from kest_expected_visit "
                   "where expected_on = ? and state = ? order by "
                   "case when from_time is null then 0 else 1 end, from_time, last_name, visit_id");
// store binds its values by position, following the column list exactly.
const QString kInsert =
    QStringLiteral("insert into kest_expected_visit (" KEST_EXPECTED_COLUMNS ") "
                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Both sides are lowercased, so an organizer's letter case never splits an event's rows; the uid
// itself is compared exactly.
const QString kSelectEvent =
    QStringLiteral("select " KEST_EXPECTED_COLUMNS " from kest_expected_visit "
                   "where calendar_uid = ? and lower(announced_by) = lower(?) "
                   "order by expected_on, visit_id");
#undef KEST_EXPECTED_COLUMNS

// It binds fourteen detail values, then the number, then the state the row must still have.
// announced_by, announced_on, source, state, gatepass_num, invitation_code and the calendar
// columns are never rewritten by it.
const QString kUpdate = QStringLiteral(R"(
update kest_expected_visit set first_name = ?, middle_name = ?, last_name = ?, vist_company = ?,
  contact_no = ?, mailid = ?, emp_id = ?, purpose = ?, expected_on = ?, from_time = ?,
  until_time = ?, items = ?, note = ?, address = ?
where visit_id = ? and state = ?)");
// The third value is the state required beforehand; cancelExpected passes Expected, so an arrived
// or missed row keeps its state.
const QString kSetState =
    QStringLiteral("update kest_expected_visit set state = ? where visit_id = ? and state = ?");
// It carries the same state guard as kSetState; recordArrival reads the affected row count to
// learn whether the guard matched.
const QString kArrived = QStringLiteral(
    "update kest_expected_visit set state = ?, gatepass_num = ? where visit_id = ? and state = ?");
// It sets every row of the event, cancelled and arrived ones included, so the stale check in
// applyCalendarEvent sees the newest version the desk read.
const QString kSetEventSequence =
    QStringLiteral("update kest_expected_visit set calendar_sequence = ? "
                   "where calendar_uid = ? and lower(announced_by) = lower(?)");
// It has the same where clause as kNoShows, so the count reported is taken over the rows the
// update marks; the strict < leaves today's visits expected.
const QString kNoShowCount =
    QStringLiteral("select count(*) from kest_expected_visit where expected_on < ? and state = ?");
const QString kNoShows =
    QStringLiteral("update kest_expected_visit set state = ? where expected_on < ? and state = ?");
// The id is matched without letter case, and a count above zero means the host exists.
const QString kHost = QStringLiteral("select count(*) from empmast where lower(emp_id) = lower(?)");
const QString kHosts = QStringLiteral(R"(
select emp_id, first_name, middle_name, last_name, dept_code, mailid from empmast
order by lower(first_name), lower(last_name), lower(emp_id))");
// Other desks may still read the visits while one is announced, but not announce one.
const QString kLockPostgres =
    QStringLiteral("lock table kest_expected_visit in share row exclusive mode");
// This gives 1 on an empty table. Batches are numbered consecutively from it: with a highest
// number of 41, three visits get 42, 43 and 44.
const QString kNextId =
    QStringLiteral("select coalesce(max(visit_id), 0) + 1 from kest_expected_visit");

// Maps one row by position in the shared column order.
ExpectedVisit visitFrom(const QSqlQuery &query)
{
    ExpectedVisit visit;
    visit.id = query.value(0).toLongLong();
    visit.firstName = textFromSql(query.value(1));
    visit.middleName = textFromSql(query.value(2));
    visit.lastName = textFromSql(query.value(3));
    visit.company = textFromSql(query.value(4));
    visit.telephone = textFromSql(query.value(5));
    visit.email = textFromSql(query.value(6));
    visit.employeeId = textFromSql(query.value(7));
    visit.purpose = textFromSql(query.value(8));
    visit.date = dateFromSql(query.value(9));
    visit.from = timeFromSql(query.value(10));
    visit.until = timeFromSql(query.value(11));
    visit.items = textFromSql(query.value(12));
    visit.announcedBy = textFromSql(query.value(13));
    visit.announcedOn = dateFromSql(query.value(14));
    // A source text that expectedSourceOf does not recognise is read as Desk.
    visit.source = expectedSourceOf(textFromSql(query.value(15))).value_or(ExpectedSource::Desk);
    // A state written by hand that the desk does not know is not offered for arrival.
    visit.state = expectedStateOf(textFromSql(query.value(16))).value_or(ExpectedState::Cancelled);
    // The pass number is stored NULL at announcement, and a null value reads as 0, so 0 here means
    // no pass has been recorded.
    visit.gatePassNumber = query.value(17).toLongLong();
    visit.invitationCode = textFromSql(query.value(18));
    visit.note = textFromSql(query.value(19));
    visit.calendarUid = textFromSql(query.value(20));
    // Desk visits store a NULL sequence, which reads as 0.
    visit.calendarSequence = query.value(21).toInt();
    visit.address = textFromSql(query.value(22));
    return visit;
}

// The visit as stored: texts without blanks around them, the purpose as the panel names it.
ExpectedVisit tidied(ExpectedVisit visit)
{
    // Only the texts the desk edits are trimmed; announcedBy, calendarUid and invitationCode pass
    // through unchanged.
    for (QString *text : {&visit.firstName, &visit.middleName, &visit.lastName, &visit.company,
                          &visit.telephone, &visit.email, &visit.employeeId, &visit.purpose,
                          &visit.items, &visit.note, &visit.address})
        *text = text->trimmed();
    return visit;
}

// A missing start time means the visit may come at any hour. Otherwise the result reads like
// "09:00-11:30".
QString windowText(const ExpectedVisit &visit)
{
    if (!visit.from.isValid())
        return QStringLiteral("any time");
    return QStringLiteral("%1-%2").arg(visit.from.toString(QStringLiteral("HH:mm")),
                                       visit.until.toString(QStringLiteral("HH:mm")));
}

// The audit entry's details: the day and how it was announced, never the visitor.
QString summaryOf(const ExpectedVisit &visit)
{
    // The result has the form "day <ISO day>, 09:00-11:30, from <source text>".
    return QStringLiteral("day %1, %2, from %3")
        .arg(visit.date.toString(Qt::ISODate), windowText(visit), expectedSourceText(visit.source));
}

// Changed detail fields are listed by name first, then the day and time moves, joined by "; ". For
// example, a changed last name and a changed day give "changed: last name; day A -> B". State,
// source, announcer and calendar fields are not compared. applyCalendarEvent tests for the exact
// text "nothing changed", so the two must stay in step.
QString changesOf(const ExpectedVisit &before, const ExpectedVisit &after)
{
    QStringList fields;
    const auto note = [&](bool changed, const char *name) {
        if (changed)
            fields << QString::fromLatin1(name);
    };
    note(before.firstName != after.firstName, "first name");
    note(before.middleName != after.middleName, "middle name");
    note(before.lastName != after.lastName, "last name");
    note(before.company != after.company, "company");
    note(before.telephone != after.telephone, "telephone");
    note(before.email != after.email, "mail address");
    note(before.employeeId != after.employeeId, "host");
    note(before.purpose != after.purpose, "purpose");
    note(before.items != after.items, "items");
    note(before.note != after.note, "note");
    note(before.address != after.address, "address");
    QStringList parts;
    if (!fields.isEmpty())
        parts << QStringLiteral("changed: %1").arg(fields.join(QStringLiteral(", ")));
    if (before.date != after.date)
        parts << QStringLiteral("day %1 -> %2")
                     .arg(before.date.toString(Qt::ISODate), after.date.toString(Qt::ISODate));
    if (before.from != after.from || before.until != after.until)
        parts << QStringLiteral("time %1 -> %2").arg(windowText(before), windowText(after));
    return parts.isEmpty() ? QStringLiteral("nothing changed") : parts.join(QStringLiteral("; "));
}

} // namespace

ExpectedVisitStore::ExpectedVisitStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<bool> ExpectedVisitStore::hostExists(const QString &employeeId) const
{
    // The id is trimmed before the lookup, so surrounding blanks never hide a host.
    const auto found = queryValue(m_db, kHost, {sqlText(employeeId.trimmed())});
    if (!found.ok())
        return found.status();
    return found.value.toLongLong() > 0;
}

DbResult<QList<Employee>> ExpectedVisitStore::hosts() const
{
    // The columns are read in kHosts' select order.
    return queryRows(m_db, kHosts, {}, [](const QSqlQuery &query) {
        Employee employee;
        employee.id = textFromSql(query.value(0));
        employee.firstName = textFromSql(query.value(1));
        employee.middleName = textFromSql(query.value(2));
        employee.lastName = textFromSql(query.value(3));
        employee.departmentCode = textFromSql(query.value(4));
        employee.mailAddress = textFromSql(query.value(5));
        return employee;
    });
}

// The checks that need no query run first, so a visit they refuse costs no database trip. A query
// error comes back as a status, kept apart from a refusal; an empty optional means every check
// passed.
DbResult<std::optional<ExpectedCheck>> ExpectedVisitStore::failedCheck(const ExpectedVisit &visit,
                                                                       const QDate &today) const
{
    if (const auto failed = firstFailedExpectedCheck(visit, today))
        return std::optional<ExpectedCheck>(failed);
    const auto host = hostExists(visit.employeeId);
    if (!host.ok())
        return host.status();
    if (!host.value)
        return std::optional<ExpectedCheck>(ExpectedCheck::Host);
    return std::optional<ExpectedCheck>();
}

// The caller holds the open transaction and picks the number. The row always starts Expected, with
// no pass number and a fresh invitation code, and announced_on is the given today rather than the
// visit's own day.
DbStatus ExpectedVisitStore::store(QSqlQuery &query, const ExpectedVisit &given, qint64 id,
                                   const QDate &today) const
{
    const ExpectedVisit visit = tidied(given);
    // A visit without an announcer is credited to this store's user. kSelectEvent finds event rows
    // by announced_by, so a calendar visit is found again only if it carries its organizer here.
    const QString announcedBy = visit.announcedBy.isEmpty() ? m_user : visit.announcedBy;
    // A visit without a calendar uid gets a NULL sequence typed as int; a calendar visit keeps the
    // sequence it carries.
    const QVariant noCalendarSequence =
        visit.calendarUid.isEmpty() ? QVariant(QMetaType::fromType<int>()) : visit.calendarSequence;
    if (const DbStatus inserted = runStatement(query, kInsert,
                                               {id,
                                                sqlText(visit.firstName),
                                                sqlText(visit.middleName),
                                                sqlText(visit.lastName),
                                                sqlText(visit.company),
                                                sqlText(visit.telephone),
                                                sqlText(visit.email),
                                                sqlText(visit.employeeId),
                                                sqlText(visit.purpose),
                                                sqlDate(visit.date),
                                                sqlTime(visit.from),
                                                sqlTime(visit.until),
                                                sqlText(visit.items),
                                                sqlText(announcedBy),
                                                sqlDate(today),
                                                expectedSourceText(visit.source),
                                                expectedStateText(ExpectedState::Expected),
                                                QVariant(QMetaType::fromType<qint64>()),
                                                newInvitationCode(),
                                                sqlText(visit.note),
                                                nullableText(visit.calendarUid),
                                                noCalendarSequence,
                                                sqlText(visit.address)});
        !inserted.ok())
        return inserted;
    // The entry is keyed by the visit's number, and its details come from summaryOf.
    return AuditTrail(m_db).append(
        query,
        {m_user, AuditAction::ExpectedVisitAnnounced, QString::number(id), summaryOf(visit)});
}

// This is a one-element announceAll, so a single visit gets the same checks, lock and numbering. A
// refusal comes back as its ExpectedCheck and a failure as its DbStatus; on success value(0) is
// the only number.
DbResult<qint64, ExpectedCheck> ExpectedVisitStore::announce(const ExpectedVisit &visit,
                                                             const QDate &today) const
{
    const auto stored = announceAll({visit}, today);
    if (!stored.ok()) {
        if (stored.refused())
            return *stored.refusal;
        return DbStatus(stored.error);
    }
    return stored.value.value(0);
}

// The loop stops at the first error or refusal. refusedAt is written only on a refusal, so on
// success or error the caller's value stays as it was.
DbResult<std::optional<ExpectedCheck>> ExpectedVisitStore::firstFailedCheck(
    const QList<ExpectedVisit> &visits, const QDate &today, qsizetype *refusedAt) const
{
    for (qsizetype i = 0; i < visits.size(); ++i) {
        const auto failed = failedCheck(visits.at(i), today);
        if (!failed.ok())
            return failed.status();
        if (failed.value) {
            if (refusedAt)
                *refusedAt = i;
            return failed.value;
        }
    }
    return std::optional<ExpectedCheck>();
}

// All checks finish before the transaction starts, so a refused list writes nothing. An empty list
// passes the checks and yields an empty list of numbers.
DbResult<QList<qint64>, ExpectedCheck> ExpectedVisitStore::announceAll(
    const QList<ExpectedVisit> &visits, const QDate &today, qsizetype *refusedAt) const
{
    const auto failed = firstFailedCheck(visits, today, refusedAt);
    if (!failed.ok())
        return failed.status();
    if (failed.value)
        return *failed.value;
    const auto stored = changeWithReconnect(
        m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<QList<qint64>> {
            // On PostgreSQL the table lock comes before the highest number is read. The mode
            // conflicts with itself, so a second desk announcing waits until this transaction
            // ends, while plain reads go on. Other backends take no lock here.
            if (Database::backendOf(m_db) == Backend::PostgreSQL) {
                if (const DbStatus locked = runStatement(query, kLockPostgres); !locked.ok())
                    return locked;
            }
            const auto next = queryValue(m_db, kNextId);
            if (!next.ok())
                return next.status();
            QList<qint64> ids;
            ids.reserve(visits.size());
            // The current number is recorded and then advanced, so the numbers come back in the
            // order of visits.
            qint64 id = next.value.toLongLong();
            for (const ExpectedVisit &visit : visits) {
                if (const DbStatus done = store(query, visit, id, today); !done.ok())
                    return done;
                ids << id++;
            }
            return ids;
        });
    if (!stored.ok())
        return stored.status();
    return stored.value;
}

// The edited visit is checked before the transaction. visit.id picks the row, and the other fields
// are the new values.
DbResult<bool, ExpectedCheck> ExpectedVisitStore::change(const ExpectedVisit &visit,
                                                         const QDate &today) const
{
    const auto failed = failedCheck(visit, today);
    if (!failed.ok())
        return failed.status();
    if (failed.value)
        return *failed.value;
    // The visit is tidied once, outside the body, so every run of the body writes the same values.
    const ExpectedVisit after = tidied(visit);
    const auto changed =
        changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<bool> {
            // The parameter named visit hides the member function, so this-> is needed. The
            // re-read inside the transaction supplies the before values for the audit, and it
            // turns an unknown or no longer expected visit into false rather than an error.
            const auto before = this->visit(visit.id);
            if (!before.ok())
                return before.status();
            if (!before.value || before.value->state != ExpectedState::Expected)
                return false;
            // The update's state condition repeats the Expected requirement in SQL.
            if (const DbStatus updated = runStatement(
                    query, kUpdate,
                    {sqlText(after.firstName), sqlText(after.middleName), sqlText(after.lastName),
                     sqlText(after.company), sqlText(after.telephone), sqlText(after.email),
                     sqlText(after.employeeId), sqlText(after.purpose), sqlDate(after.date),
                     sqlTime(after.from), sqlTime(after.until), sqlText(after.items),
                     sqlText(after.note), sqlText(after.address), visit.id,
                     expectedStateText(ExpectedState::Expected)});
                !updated.ok())
                return updated;
            if (const DbStatus audited = AuditTrail(m_db).append(
                    query,
                    {m_user, AuditAction::ExpectedVisitChanged, QString::number(visit.id),
                     changesOf(*before.value, after)});
                !audited.ok())
                return audited;
            return true;
        });
    if (!changed.ok())
        return changed.status();
    return changed.value;
}

// Callers pass a visit they have just read as Expected inside the same transaction, and the audit
// entry describes it with summaryOf.
DbStatus ExpectedVisitStore::cancelExpected(QSqlQuery &query, const ExpectedVisit &visit) const
{
    if (const DbStatus cancelled =
            runStatement(query, kSetState,
                         {expectedStateText(ExpectedState::Cancelled), visit.id,
                          expectedStateText(ExpectedState::Expected)});
        !cancelled.ok())
        return cancelled;
    return AuditTrail(m_db).append(
        query,
        {m_user, AuditAction::ExpectedVisitCancelled, QString::number(visit.id), summaryOf(visit)});
}

// The row is read inside the transaction. The result is false for an unknown number, or for a
// visit already arrived, cancelled or missed.
DbResult<bool> ExpectedVisitStore::cancel(qint64 id) const
{
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<bool> {
        const auto before = visit(id);
        if (!before.ok())
            return before.status();
        if (!before.value || before.value->state != ExpectedState::Expected)
            return false;
        if (const DbStatus cancelled = cancelExpected(query, *before.value); !cancelled.ok())
            return cancelled;
        return true;
    });
}

// Counting first means a day with nothing left to mark writes no audit entry. The entry has no
// single visit as its subject. With three visits left over it reads "3 visits expected before
// <today>".
DbResult<int> ExpectedVisitStore::markNoShows(const QDate &today) const
{
    const QString expected = expectedStateText(ExpectedState::Expected);
    // Running it twice is harmless: the second finds nothing left to mark.
    return changeWithReconnect(
        m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbResult<int> {
            const auto count = queryValue(m_db, kNoShowCount, {sqlDate(today), expected});
            if (!count.ok())
                return count.status();
            const int missed = count.value.toInt();
            if (missed == 0)
                return 0;
            if (const DbStatus marked = runStatement(
                    query, kNoShows,
                    {expectedStateText(ExpectedState::NoShow), sqlDate(today), expected});
                !marked.ok())
                return marked;
            if (const DbStatus audited =
                    AuditTrail(m_db).append(query,
                                            {m_user,
                                             AuditAction::ExpectedVisitsMissed,
                                             {},
                                             QStringLiteral("%1 visits expected before %2")
                                                 .arg(missed)
                                                 .arg(today.toString(Qt::ISODate))});
                !audited.ok())
                return audited;
            return missed;
        });
}

// The optional is empty when no row has this number.
DbResult<std::optional<ExpectedVisit>> ExpectedVisitStore::visit(qint64 id) const
{
    return queryFirstRow(m_db, kSelectVisit, {id}, visitFrom);
}

// Both days are included, as SQL between is inclusive.
DbResult<QList<ExpectedVisit>> ExpectedVisitStore::visitsBetween(const QDate &first,
                                                                 const QDate &last) const
{
    return queryRows(m_db, kSelectBetween, {sqlDate(first), sqlDate(last)}, visitFrom);
}

DbResult<QList<ExpectedVisit>> ExpectedVisitStore::expectedOn(const QDate &day) const
{
    return queryRows(m_db, kSelectExpectedOn,
                     {sqlDate(day), expectedStateText(ExpectedState::Expected)}, visitFrom);
}

// It is static and uses only the caller's query, and writes no audit entry of its own. A count of
// one row affected means this call moved the visit from Expected; zero means the guard failed or
// the number is unknown.
DbResult<bool> ExpectedVisitStore::recordArrival(QSqlQuery &query, qint64 id, qint64 gatePassNumber)
{
    if (const DbStatus marked =
            runStatement(query, kArrived,
                         {expectedStateText(ExpectedState::Arrived), gatePassNumber, id,
                          expectedStateText(ExpectedState::Expected)});
        !marked.ok())
        return marked;
    return query.numRowsAffected() == 1;
}

DbResult<QList<ExpectedVisit>> ExpectedVisitStore::calendarEventVisits(
    const QString &uid, const QString &organizer) const
{
    return queryRows(m_db, kSelectEvent, {uid, organizer}, visitFrom);
}

// The checks run first, outside the transaction. Inside it the body locks the table, reads the
// event's rows and rejects a stale version. It then pairs the requested visits with stored rows,
// inserts or updates them, cancels leftovers, records the sequence, and appends the decision
// entry.
DbResult<CalendarEventChange, ExpectedCheck> ExpectedVisitStore::applyCalendarEvent(
    const QString &uid, const QString &organizer, int sequence, const QList<ExpectedVisit> &visits,
    const QDate &today, qsizetype *refusedAt, const std::optional<AuditEvent> &decision) const
{
    const auto failed = firstFailedCheck(visits, today, refusedAt);
    if (!failed.ok())
        return failed.status();
    if (failed.value)
        return *failed.value;
    const QString expected = expectedStateText(ExpectedState::Expected);
    const auto applied = changeWithReconnect(
        m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<CalendarEventChange> {
            if (Database::backendOf(m_db) == Backend::PostgreSQL) {
                if (const DbStatus locked = runStatement(query, kLockPostgres); !locked.ok())
                    return locked;
            }
            const auto known = calendarEventVisits(uid, organizer);
            if (!known.ok())
                return known.status();
            CalendarEventChange change;
            for (const ExpectedVisit &had : known.value) {
                // Any stored row at or above the incoming sequence makes the whole event stale
                // before anything is written. With rows at 3, an incoming 3 is stale and an
                // incoming 4 is applied.
                if (had.calendarSequence >= sequence) {
                    change.stale = true;
                    return change;
                }
            }
            // Numbers for new visits are read after the lock, as in announceAll.
            const auto next = queryValue(m_db, kNextId);
            if (!next.ok())
                return next.status();
            qint64 id = next.value.toLongLong();
            // Each visit asked for takes the visitor's visit of that day; failing that, one of
            // their expected visits on another day (the meeting moved); failing that, it is new.
            QList<qint64> kept;
            // Each entry points into known.value, which lives for the whole body; null means
            // unpaired.
            QList<const ExpectedVisit *> matched(visits.size(), nullptr);
            // A visitor is identified by mail address, trimmed and compared without letter case.
            const auto sameVisitor = [](const ExpectedVisit &a, const ExpectedVisit &b) {
                return a.email.trimmed().compare(b.email.trimmed(), Qt::CaseInsensitive) == 0;
            };
            // Pass 0 pairs only the same visitor on the same day. Pass 1 gives leftovers any
            // still-expected row of that visitor on another day. Cancelled rows and past days are
            // never paired, and kept stops one row from serving two requests. For example, with
            // Tue and Wed stored and Wed and Thu requested, Wed pairs with Wed and Thu takes Tue,
            // so nothing is cancelled.
            for (int pass = 0; pass < 2; ++pass) {
                for (qsizetype i = 0; i < visits.size(); ++i) {
                    if (matched[i])
                        continue;
                    for (const ExpectedVisit &had : known.value) {
                        if (had.state == ExpectedState::Cancelled || had.date < today
                            || kept.contains(had.id) || !sameVisitor(had, visits[i]))
                            continue;
                        if (pass == 0 ? had.date == visits[i].date
                                      : had.state == ExpectedState::Expected) {
                            matched[i] = &had;
                            kept << had.id;
                            break;
                        }
                    }
                }
            }
            for (qsizetype i = 0; i < visits.size(); ++i) {
                // The visit is tidied before comparing, so blanks alone never count as a change.
                const ExpectedVisit after = tidied(visits[i]);
                const ExpectedVisit *had = matched[i];
                if (!had) {
                    // An unpaired visit is inserted under the next consecutive number, which is
                    // reported in storedIds.
                    if (const DbStatus done = store(query, after, id, today); !done.ok())
                        return done;
                    change.storedIds << id;
                    ++id;
                    ++change.stored;
                    continue;
                }
                // A paired row that arrived or was missed is left as is, and since it sits in kept
                // it is not cancelled below either.
                if (had->state != ExpectedState::Expected)
                    continue; // welcomed, or missed: that day is over for the desk
                // The merged visit takes the names, mail, host, day, time and note from the event,
                // and the number from the stored row.
                ExpectedVisit merged = after;
                merged.id = had->id;
                // What the calendar does not say stays as the desk has it.
                merged.company = had->company;
                merged.telephone = had->telephone;
                merged.items = had->items;
                merged.purpose = had->purpose;
                merged.address = had->address;
                // An unchanged pair writes neither an update nor an audit entry and is not
                // counted.
                const QString changes = changesOf(*had, merged);
                if (changes == QStringLiteral("nothing changed"))
                    continue;
                if (const DbStatus updated = runStatement(
                        query, kUpdate,
                        {sqlText(merged.firstName), sqlText(merged.middleName),
                         sqlText(merged.lastName), sqlText(merged.company),
                         sqlText(merged.telephone), sqlText(merged.email),
                         sqlText(merged.employeeId), sqlText(merged.purpose), sqlDate(merged.date),
                         sqlTime(merged.from), sqlTime(merged.until), sqlText(merged.items),
                         sqlText(merged.note), sqlText(merged.address), merged.id, expected});
                    !updated.ok())
                    return updated;
                if (const DbStatus audited =
                        AuditTrail(m_db).append(query,
                                                {m_user, AuditAction::ExpectedVisitChanged,
                                                 QString::number(merged.id), changes});
                    !audited.ok())
                    return audited;
                ++change.changed;
            }
            // Leftovers are rows still expected today or later that no requested visit paired;
            // they are cancelled, each with its own audit entry.
            for (const ExpectedVisit &had : known.value) {
                // A day gone by is left for the no-shows.
                if (had.state != ExpectedState::Expected || had.date < today
                    || kept.contains(had.id))
                    continue;
                if (const DbStatus cancelled = cancelExpected(query, had); !cancelled.ok())
                    return cancelled;
                ++change.cancelled;
            }
            // The sequence is written after every change, so a replay of this same version is
            // found stale.
            if (const DbStatus numbered =
                    runStatement(query, kSetEventSequence, {sequence, uid, organizer});
                !numbered.ok())
                return numbered;
            // The desk's decision entry is appended last, inside the same transaction.
            if (decision) {
                if (const DbStatus audited = AuditTrail(m_db).append(query, *decision);
                    !audited.ok())
                    return audited;
            }
            return change;
        });
    if (!applied.ok())
        return applied.status();
    return applied.value;
}

// This path takes no lock and runs no checks. It cancels Expected rows whose stored sequence is at
// most the given one, so rows written by a newer version survive a late cancellation. Rows of past
// days are not excluded here. The decision entry is appended even when nothing was cancelled.
DbResult<int> ExpectedVisitStore::cancelCalendarEvent(
    const QString &uid, const QString &organizer, int sequence,
    const std::optional<AuditEvent> &decision) const
{
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<int> {
        const auto known = calendarEventVisits(uid, organizer);
        if (!known.ok())
            return known.status();
        int cancelled = 0;
        for (const ExpectedVisit &had : known.value) {
            if (had.state != ExpectedState::Expected || had.calendarSequence > sequence)
                continue;
            if (const DbStatus done = cancelExpected(query, had); !done.ok())
                return done;
            ++cancelled;
        }
        if (decision) {
            if (const DbStatus audited = AuditTrail(m_db).append(query, *decision); !audited.ok())
                return audited;
        }
        return cancelled;
    });
}

} // namespace kest
