#pragma once

#include "calendar/CalendarInvitation.h"
#include "data/Sql.h"
#include "expected/ExpectedVisit.h"
#include "expected/ExpectedVisitStore.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// What became of one invitation.
struct CalendarIntakeResult
{
    enum class Outcome {
        Applied, // the visits are stored, changed or cancelled as `change` counts
        Stale, // the desk already had this version of the meeting or a later one
        UnknownOrganizer, // no employee has the organizer's address: for the desk to decide
        NotFromOrganizer, // someone other than the organizer sent it: for the desk to decide
        Refused, // a visitor failed the checks (`refusal`, `attendee`): nothing stored
        NoVisitors, // no attendee is a visitor, or the meeting's days are over
    };
    Outcome outcome = Outcome::Applied;
    CalendarEventChange change;
    std::optional<ExpectedCheck> refusal;
    QString attendee; // the mail address of the refused visitor
};

// Applies calendar invitations to the expected visits, each change through the store (checked
// and audited). The organizer must be an employee (mail address, letter case ignored) and the
// one who sent the message (its From): they are the host. Each attendee that is neither an employee
// nor the desk is a visitor, expected on each day of the meeting, its SUMMARY the visit's note.
class CalendarIntake
{
public:
    // `deskAddress`: the desk's own mail address, never a visitor. `user`: who is named in the
    // audit entries.
    CalendarIntake(QSqlDatabase db, QString user, QString deskAddress);

    // `host`: the employee id to take as host when the organizer is no employee or did not
    // send it (the desk accepted the invitation); empty: the organizer must be an employee and
    // the sender, also of a cancellation.
    DbResult<CalendarIntakeResult> apply(const CalendarInvitation &invitation, const QDate &today,
                                         const QString &host = {}) const;

    // Whether the desk must decide on the invitation before it is taken: UnknownOrganizer or
    // NotFromOrganizer, as apply without a host would answer; none when apply takes it itself.
    // Nothing is stored.
    DbResult<std::optional<CalendarIntakeResult::Outcome>> leftForDesk(
        const CalendarInvitation &invitation) const;
    // The attendees that are visitors: neither the desk, the organizer nor an employee, each
    // once.
    DbResult<QList<CalendarAttendee>> visitorsIn(const CalendarInvitation &invitation) const;

    // The visits an invitation asks for, before the checks; `hostId` is the host.
    static QList<ExpectedVisit> visitsOf(const CalendarInvitation &invitation,
                                         const QList<CalendarAttendee> &visitors,
                                         const QString &hostId, const QDate &today);
    // First, middle and last name from an attendee's CN ("First Middle Last", "Last, First")
    // or, without one, from their mail address ("first.last@...").
    static void splitName(const CalendarAttendee &attendee, ExpectedVisit &visit);

private:
    DbResult<std::optional<QString>> employeeWithMail(const QString &mail) const;

    QSqlDatabase m_db;
    QString m_user;
    QString m_deskAddress;
};

} // namespace kest
