/*
 * Turns a calendar invitation into expected visits for the desk. apply checks that the sender is
 * the organizer unless a host is given, handles a cancellation through ExpectedVisitStore, and
 * otherwise takes the host from the organizer's employee record. It keeps the attendees who are
 * not the desk, the organizer or an employee, and hands applyCalendarEvent one visit per visitor
 * and remaining day. leftForDesk runs the same sender and organizer checks without changing
 * anything. A host given to apply stands for the desk's decision and is recorded as an audit
 * event.
 */
#include "calendar/CalendarIntake.h"

#include "audit/AuditTrail.h"
#include "data/Values.h"

#include <QRegularExpression>
#include <QStringList>

namespace kest {

namespace {

// The mail address matches in any letter case. Ordering by the lowered id makes the first row the
// same every time when several employees share an address.
const QString kEmployeeWithMail = QStringLiteral(
    "select emp_id from empmast where lower(mailid) = lower(?) order by lower(emp_id)");
// The purpose of a meeting the host invited the visitor to.
const QString kMeetingPurpose = QStringLiteral("Official");

QString capitalised(const QString &word)
{
    // Only the first letter is raised and the rest stay as given: anne becomes Anne.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

} // namespace

CalendarIntake::CalendarIntake(QSqlDatabase db, QString user, QString deskAddress)
    : m_db(std::move(db))
    , m_user(std::move(user))
    , m_deskAddress(std::move(deskAddress))
{
}

DbResult<std::optional<QString>> CalendarIntake::employeeWithMail(const QString &mail) const
{
    const auto found =
        queryFirstRow(m_db, kEmployeeWithMail, {mail.trimmed()},
                      [](const QSqlQuery &query) { return textFromSql(query.value(0)); });
    if (!found.ok())
        return found.status();
    return found.value;
}

void CalendarIntake::splitName(const CalendarAttendee &attendee, ExpectedVisit &visit)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression separators(QStringLiteral("[._+-]+"));
    QString name = attendee.name.trimmed();
    // Calendar programs often give the address itself as the name.
    if (name.isEmpty() || name.contains(QLatin1Char('@'))) {
        QStringList words =
            attendee.email.section(QLatin1Char('@'), 0, 0).split(separators, Qt::SkipEmptyParts);
        for (QString &word : words)
            word = capitalised(word);
        name = words.join(QLatin1Char(' '));
    }
    // A comma means last name first: "Q, A B C" gives last name Q, first name A and middle name "B
    // C".
    if (name.contains(QLatin1Char(','))) {
        visit.lastName = name.section(QLatin1Char(','), 0, 0).trimmed();
        name = name.section(QLatin1Char(','), 1).trimmed();
        const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
        visit.firstName = words.value(0);
        visit.middleName = words.mid(1).join(QLatin1Char(' '));
        return;
    }
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    visit.firstName = words.value(0);
    if (words.size() > 1)
        visit.lastName = words.constLast();
    // "A B C D" gives first A, middle "B C" and last D. A single word gives only a first name,
    // because mid(1, -1) is empty. An empty name leaves all three empty.
    visit.middleName = words.mid(1, words.size() - 2).join(QLatin1Char(' '));
}

QList<ExpectedVisit> CalendarIntake::visitsOf(const CalendarInvitation &invitation,
                                              const QList<CalendarAttendee> &visitors,
                                              const QString &hostId, const QDate &today)
{
    QList<ExpectedVisit> visits;
    for (const CalendarAttendee &attendee : visitors) {
        for (const CalendarDay &day : invitation.days) {
            // Days before today give no visit, so a meeting already over gives an empty list.
            if (day.date < today)
                continue;
            ExpectedVisit visit;
            splitName(attendee, visit);
            visit.email = attendee.email;
            visit.employeeId = hostId;
            visit.purpose = kMeetingPurpose;
            visit.date = day.date;
            visit.from = day.from;
            visit.until = day.until;
            // The meeting's title is a note for the desk; a long one is cut, not refused.
            visit.note = invitation.summary.left(expectedLimits::kText);
            visit.announcedBy = invitation.organizer;
            visit.source = ExpectedSource::Calendar;
            visit.calendarUid = invitation.uid;
            visit.calendarSequence = invitation.sequence;
            // Visits are grouped by visitor, then by day, and apply maps the index of a refused
            // visit back to its attendee.
            visits << visit;
        }
    }
    return visits;
}

DbResult<QList<CalendarAttendee>> CalendarIntake::visitorsIn(
    const CalendarInvitation &invitation) const
{
    QList<CalendarAttendee> visitors;
    for (const CalendarAttendee &attendee : invitation.attendees) {
        // The desk's address is trimmed but the attendee's is not, so an address with stray blanks
        // is not recognised as the desk's.
        if (attendee.email.compare(m_deskAddress.trimmed(), Qt::CaseInsensitive) == 0
            || attendee.email.compare(invitation.organizer, Qt::CaseInsensitive) == 0)
            continue;
        // An address listed twice in any letter case gives one visitor, the first.
        const bool listed = std::any_of(visitors.cbegin(), visitors.cend(), [&](const auto &v) {
            return v.email.compare(attendee.email, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        // Each remaining attendee costs one lookup, and a failed lookup fails the whole list.
        const auto employee = employeeWithMail(attendee.email);
        if (!employee.ok())
            return employee.status();
        // An attendee with an employee record is a colleague, not a visitor, and is left out.
        if (!employee.value)
            visitors << attendee;
    }
    return visitors;
}

DbResult<std::optional<CalendarIntakeResult::Outcome>> CalendarIntake::leftForDesk(
    const CalendarInvitation &invitation) const
{
    using Outcome = CalendarIntakeResult::Outcome;
    // This is the same sender check apply makes when no host is given.
    if (invitation.sentBy.trimmed().compare(invitation.organizer.trimmed(), Qt::CaseInsensitive)
        != 0)
        return std::optional<Outcome>(Outcome::NotFromOrganizer);
    // A cancellation needs no host: apply cancels the organizer's meeting itself.
    if (invitation.method == CalendarMethod::Cancel)
        return std::optional<Outcome>();
    const auto organizer = employeeWithMail(invitation.organizer);
    if (!organizer.ok())
        return organizer.status();
    // An organizer with no employee record would leave the meeting without a host.
    if (!organizer.value)
        return std::optional<Outcome>(Outcome::UnknownOrganizer);
    return std::optional<Outcome>();
}

DbResult<CalendarIntakeResult> CalendarIntake::apply(const CalendarInvitation &invitation,
                                                     const QDate &today, const QString &host) const
{
    using Outcome = CalendarIntakeResult::Outcome;
    ExpectedVisitStore store(m_db, m_user);
    CalendarIntakeResult result;
    // Anyone can write an employee's address as ORGANIZER; the desk's mail server has at least
    // checked who sent the message.
    if (host.isEmpty()
        && invitation.sentBy.trimmed().compare(invitation.organizer.trimmed(), Qt::CaseInsensitive)
            != 0) {
        result.outcome = Outcome::NotFromOrganizer;
        return result;
    }
    // The desk's decision goes into the audit trail with what it changed.
    std::optional<AuditEvent> decision;
    // Only a desk decision is audited; its subject is the meeting's identifier.
    if (!host.isEmpty())
        decision = AuditEvent{m_user, AuditAction::InvitationAccepted, invitation.uid,
                              QStringLiteral("organizer %1, sent by %2, host %3")
                                  .arg(invitation.organizer, invitation.sentBy, host)};
    if (invitation.method == CalendarMethod::Cancel) {
        const auto cancelled = store.cancelCalendarEvent(invitation.uid, invitation.organizer,
                                                         invitation.sequence, decision);
        if (!cancelled.ok())
            return cancelled.status();
        // The outcome keeps its default; only the cancellation's result is reported.
        result.change.cancelled = cancelled.value;
        return result;
    }

    // A given host is used as the employee id as it stands, without a lookup.
    QString hostId = host;
    if (hostId.isEmpty()) {
        const auto organizer = employeeWithMail(invitation.organizer);
        if (!organizer.ok())
            return organizer.status();
        if (!organizer.value) {
            result.outcome = Outcome::UnknownOrganizer;
            return result;
        }
        hostId = *organizer.value;
    }

    const auto visitors = visitorsIn(invitation);
    if (!visitors.ok())
        return visitors.status();

    const QList<ExpectedVisit> visits = visitsOf(invitation, visitors.value, hostId, today);
    // The store is still called with the empty list. A refusal or a stale result replaces this
    // outcome.
    if (visits.isEmpty()) {
        // A meeting with no visitor left: those the desk expected for it are not invited.
        result.outcome = Outcome::NoVisitors;
    }
    // If the store sets no index, value(-1) gives an empty address.
    qsizetype refusedAt = -1;
    const auto applied =
        store.applyCalendarEvent(invitation.uid, invitation.organizer, invitation.sequence, visits,
                                 today, &refusedAt, decision);
    if (applied.refused()) {
        result.outcome = Outcome::Refused;
        result.refusal = applied.refusal;
        result.attendee = visits.value(refusedAt).email;
        return result;
    }
    if (!applied.ok())
        return DbStatus(applied.error);
    result.change = applied.value;
    // A stale invitation still reports the change the store returned.
    if (applied.value.stale)
        result.outcome = Outcome::Stale;
    return result;
}

} // namespace kest
