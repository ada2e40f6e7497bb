#pragma once

#include "audit/AuditTrail.h"
#include "data/Sql.h"
#include "expected/ExpectedVisit.h"
#include "masters/Employee.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>

namespace kest {

// The visits announced ahead (kest_expected_visit). Announcing, changing and cancelling a
// visit, and the no-shows of a day gone by, each write their audit entry in their own
// transaction; the entries name the visit by its number and tell the day and what changed,
// never the visitor.
// What bringing the visits of one calendar event up to date did.
struct CalendarEventChange
{
    int stored = 0; // visits new to the desk
    QList<qint64> storedIds; // their numbers
    int changed = 0; // expected visits whose day, time or details changed
    int cancelled = 0;
    bool stale = false; // the desk already had this version of the event or a later one
};

class ExpectedVisitStore
{
public:
    // `user`: who is named in the audit entries, and as the one who announced a visit that
    // does not name someone else.
    explicit ExpectedVisitStore(QSqlDatabase db, QString user = {});

    // Stores a new visit announced `today`: checked (firstFailedExpectedCheck, then the host
    // among the employees), expected, with a new invitation code. Its number is the result.
    DbResult<qint64, ExpectedCheck> announce(const ExpectedVisit &visit, const QDate &today) const;
    // Stores every visit of `visits` in one transaction, or none: the first that fails its
    // checks refuses them all (its index is `refusedAt`). The numbers, in order, are the result.
    DbResult<QList<qint64>, ExpectedCheck> announceAll(const QList<ExpectedVisit> &visits,
                                                       const QDate &today,
                                                       qsizetype *refusedAt = nullptr) const;
    // Changes an expected visit to the fields given (who announced it, when and how, its state
    // and its code stay); false when there is no such visit or it is no longer expected.
    DbResult<bool, ExpectedCheck> change(const ExpectedVisit &visit, const QDate &today) const;
    // Cancels an expected visit; false when there is none, or it is no longer expected.
    DbResult<bool> cancel(qint64 id) const;
    // Every visit still expected on a day before `today` becomes a no-show; how many did.
    DbResult<int> markNoShows(const QDate &today) const;

    // A calendar event is its UID as its organizer (mail address, letter case ignored) sent it:
    // the same UID from someone else never reaches the organizer's visits.
    // Brings the visits of calendar event `uid` to `visits` (each carrying that uid and
    // `sequence`), in one transaction or not at all: a visitor (mail address) already expected
    // on a day is changed, a new one stored, an expected one no longer invited cancelled; an
    // arrived or missed visit, and one of a day before `today`, stays. An event the desk already
    // holds with `sequence` or a higher one changes nothing (stale). Checked as announceAll checks.
    // `decision`: the desk's own entry (it accepted the event), appended in the same transaction.
    DbResult<CalendarEventChange, ExpectedCheck> applyCalendarEvent(
        const QString &uid, const QString &organizer, int sequence,
        const QList<ExpectedVisit> &visits, const QDate &today, qsizetype *refusedAt = nullptr,
        const std::optional<AuditEvent> &decision = std::nullopt) const;
    // Cancels the expected visits of calendar event `uid` last read with `sequence` or a lower
    // one; how many. `decision` as for applyCalendarEvent.
    DbResult<int> cancelCalendarEvent(
        const QString &uid, const QString &organizer, int sequence,
        const std::optional<AuditEvent> &decision = std::nullopt) const;
    // Every visit of calendar event `uid`, whatever its state, by day and number.
    DbResult<QList<ExpectedVisit>> calendarEventVisits(const QString &uid,
                                                       const QString &organizer) const;

    // Whether an employee of this id exists (letter case ignored).
    DbResult<bool> hostExists(const QString &employeeId) const;
    // Every employee a visit can be announced to, by first, last name and id.
    DbResult<QList<Employee>> hosts() const;

    DbResult<std::optional<ExpectedVisit>> visit(qint64 id) const;
    // Every visit from `first` to `last`, whatever its state, by day, time window and number.
    DbResult<QList<ExpectedVisit>> visitsBetween(const QDate &first, const QDate &last) const;
    // The visits still expected on `day`, in the same order.
    DbResult<QList<ExpectedVisit>> expectedOn(const QDate &day) const;

    // Marks the expected visit `id` arrived with the pass just stored, inside the pass's own
    // open transaction (`query` runs on it). False when the visit is no longer expected: another
    // desk welcomed it first, or it was cancelled.
    static DbResult<bool> recordArrival(QSqlQuery &query, qint64 id, qint64 gatePassNumber);

private:
    DbResult<std::optional<ExpectedCheck>> failedCheck(const ExpectedVisit &visit,
                                                       const QDate &today) const;
    // The first of `visits` that fails its checks (its index in `refusedAt`), or none.
    DbResult<std::optional<ExpectedCheck>> firstFailedCheck(const QList<ExpectedVisit> &visits,
                                                            const QDate &today,
                                                            qsizetype *refusedAt) const;
    DbStatus store(QSqlQuery &query, const ExpectedVisit &visit, qint64 id,
                   const QDate &today) const;
    // Cancels `visit` (still expected) inside the open transaction `query` runs on, audited.
    DbStatus cancelExpected(QSqlQuery &query, const ExpectedVisit &visit) const;

    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
