/*
 * Moves calendar mail through its stages. fetch keeps the unread messages that carry a calendar;
 * apply runs each invitation through one CalendarIntake without a host and turns the intake
 * outcome into a message kind; markHandled then marks handled messages seen. undecided lists the
 * invitations the desk must rule on, accept applies one with the host the desk chose, and discard
 * only audits its dismissal. whyUndecided and summary turn outcomes into text for the desk. Each
 * outcome carries its CalendarMessage, so later stages work from the stored reading rather than
 * the mailbox.
 */
#include "calendar/CalendarMailbox.h"

#include "audit/AuditTrail.h"

#include <QCoreApplication>
#include <QStringList>

namespace kest {

// The mailbox failure is passed on alongside whatever messages were read. Messages without any
// calendar part are dropped here and never reach the later stages.
CalendarMailbox::Fetched CalendarMailbox::fetch(const MailClient &client, const QTimeZone &deskZone,
                                                const QDate &today, int daysAhead)
{
    Fetched fetched;
    const InboxReading inbox = client.fetchUnread();
    fetched.failure = inbox.failure;
    for (const InboxMessage &message : inbox.messages) {
        CalendarMessage calendar;
        // A calendar that fails to read is still kept, with its fault, so apply can report it as
        // Malformed.
        calendar.reading = readCalendarInvitation(message.raw, deskZone, today, daysAhead);
        if (!calendar.reading.hasCalendar)
            continue;
        calendar.uid = message.uid;
        calendar.subject = message.subject;
        calendar.sender = message.senderName;
        fetched.messages << calendar;
    }
    return fetched;
}

QList<CalendarMessageOutcome> CalendarMailbox::apply(const QList<CalendarMessage> &messages,
                                                     QSqlDatabase db, const QString &user,
                                                     const QString &deskAddress, const QDate &today)
{
    using Kind = CalendarMessageOutcome::Kind;
    using Outcome = CalendarIntakeResult::Outcome;
    // One intake serves every message, all audited under `user`.
    const CalendarIntake intake(std::move(db), user, deskAddress);
    QList<CalendarMessageOutcome> outcomes;
    for (const CalendarMessage &message : messages) {
        CalendarMessageOutcome outcome;
        outcome.message = message;
        // Every fetched reading has a calendar, so a missing invitation means a fault was
        // recorded, which summary later shows.
        if (!message.reading.invitation) {
            outcome.kind = Kind::Malformed;
            outcomes << outcome;
            continue;
        }
        // With no host, an organizer who is not an employee, or who did not send the message,
        // leaves the message for the desk.
        const auto applied = intake.apply(*message.reading.invitation, today);
        if (!applied.ok()) {
            outcome.kind = Kind::Failed;
            outcome.error = applied.error.text();
        } else {
            outcome.intake = applied.value;
            switch (applied.value.outcome) {
            case Outcome::Applied:
            // NoVisitors counts as Applied: nothing is stored, but nothing is left for the desk
            // either.
            case Outcome::NoVisitors:
                outcome.kind = Kind::Applied;
                break;
            case Outcome::Stale:
                outcome.kind = Kind::Stale;
                break;
            case Outcome::UnknownOrganizer:
                outcome.kind = Kind::UnknownOrganizer;
                break;
            case Outcome::NotFromOrganizer:
                outcome.kind = Kind::NotFromOrganizer;
                break;
            case Outcome::Refused:
                outcome.kind = Kind::Refused;
                break;
            }
        }
        outcomes << outcome;
    }
    return outcomes;
}

// Stops at the first failing markSeen and returns it. Messages marked before it stay seen, and the
// rest stay unread.
std::optional<MailFailure> CalendarMailbox::markHandled(
    const MailClient &client, const QList<CalendarMessageOutcome> &outcomes)
{
    for (const CalendarMessageOutcome &outcome : outcomes) {
        if (!outcome.handled())
            continue;
        if (auto failure = client.markSeen(outcome.message.uid))
            return failure;
    }
    return std::nullopt;
}

// Only reads. The first database error aborts the whole list rather than returning part of it.
DbResult<QList<CalendarMessageOutcome>> CalendarMailbox::undecided(
    const QList<CalendarMessage> &messages, QSqlDatabase db, const QString &deskAddress)
{
    using Kind = CalendarMessageOutcome::Kind;
    using Outcome = CalendarIntakeResult::Outcome;
    // Nothing is stored, so no user is named.
    const CalendarIntake intake(std::move(db), QString(), deskAddress);
    QList<CalendarMessageOutcome> left;
    for (const CalendarMessage &message : messages) {
        if (!message.reading.invitation)
            continue;
        const auto why = intake.leftForDesk(*message.reading.invitation);
        if (!why.ok())
            return why.status();
        // No reason means apply would take the invitation by itself, so it is not listed.
        if (!why.value)
            continue;
        const auto visitors = intake.visitorsIn(*message.reading.invitation);
        if (!visitors.ok())
            return visitors.status();
        CalendarMessageOutcome outcome;
        outcome.message = message;
        // leftForDesk answers only these two outcomes, so anything else is NotFromOrganizer.
        outcome.kind = *why.value == Outcome::UnknownOrganizer ? Kind::UnknownOrganizer
                                                               : Kind::NotFromOrganizer;
        outcome.visitors = visitors.value;
        left << outcome;
    }
    return left;
}

// Applies one message with the host the desk named. Refused and Stale are kept as they are, and
// every other outcome counts as applied.
CalendarMessageOutcome CalendarMailbox::accept(const CalendarMessage &message, const QString &host,
                                               QSqlDatabase db, const QString &user,
                                               const QString &deskAddress, const QDate &today)
{
    using Kind = CalendarMessageOutcome::Kind;
    using Outcome = CalendarIntakeResult::Outcome;
    CalendarMessageOutcome outcome;
    outcome.message = message;
    if (!message.reading.invitation) {
        outcome.kind = Kind::Malformed;
        return outcome;
    }
    const auto applied = CalendarIntake(std::move(db), user, deskAddress)
                             .apply(*message.reading.invitation, today, host);
    if (!applied.ok()) {
        outcome.kind = Kind::Failed;
        outcome.error = applied.error.text();
        return outcome;
    }
    outcome.intake = applied.value;
    switch (applied.value.outcome) {
    case Outcome::Refused:
        outcome.kind = Kind::Refused;
        break;
    case Outcome::Stale:
        outcome.kind = Kind::Stale;
        break;
    case Outcome::Applied:
    case Outcome::NoVisitors:
    case Outcome::UnknownOrganizer: // not asked when the desk names the host
    case Outcome::NotFromOrganizer:
        outcome.kind = Kind::Applied;
        break;
    }
    return outcome;
}

// Only writes an audit entry with the meeting's UID, organizer and sender; these are empty when
// the message has no invitation. Nothing else is changed.
DbStatus CalendarMailbox::discard(const CalendarMessage &message, QSqlDatabase db,
                                  const QString &user)
{
    const QString uid = message.reading.invitation ? message.reading.invitation->uid : QString();
    const QString organizer =
        message.reading.invitation ? message.reading.invitation->organizer : QString();
    const QString sentBy =
        message.reading.invitation ? message.reading.invitation->sentBy : QString();
    return AuditTrail(std::move(db))
        .record({user, AuditAction::InvitationDiscarded, uid,
                 QStringLiteral("organizer %1, sent by %2").arg(organizer, sentBy)});
}

// Gives an empty string for every kind except the two undecided ones.
QString CalendarMailbox::whyUndecided(const CalendarMessageOutcome &outcome)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("kest", text); };
    const QString organizer = outcome.message.reading.invitation
        ? outcome.message.reading.invitation->organizer
        : QString();
    if (outcome.kind == CalendarMessageOutcome::Kind::UnknownOrganizer)
        return tr("The organizer %1 is no employee.").arg(organizer);
    if (outcome.kind == CalendarMessageOutcome::Kind::NotFromOrganizer)
        return tr("It was not sent by its organizer %1.").arg(organizer);
    return {};
}

// Adds up the visit counts over every outcome and lists one line for each message left to the
// desk. For example, three messages, with one stored and one malformed, give a totals sentence
// followed by one line carrying the fault text.
QString CalendarMailbox::summary(const QList<CalendarMessageOutcome> &outcomes)
{
    using Kind = CalendarMessageOutcome::Kind;
    const auto tr = [](const char *text) { return QCoreApplication::translate("kest", text); };
    int stored = 0;
    int changed = 0;
    int cancelled = 0;
    QStringList left;
    for (const CalendarMessageOutcome &outcome : outcomes) {
        stored += outcome.intake.change.stored;
        changed += outcome.intake.change.changed;
        cancelled += outcome.intake.change.cancelled;
        const QString what =
            QStringLiteral("\"%1\" (%2): ").arg(outcome.message.subject, outcome.message.sender);
        switch (outcome.kind) {
        case Kind::Applied:
        case Kind::Stale:
            break;
        // These kinds come only from messages with an invitation, so the organizer is read from it
        // directly.
        case Kind::UnknownOrganizer:
            left << what
                    + tr("the organizer %1 is no employee; accept or discard it under Tools > "
                         "Undecided Invitations.")
                          .arg(outcome.message.reading.invitation->organizer);
            break;
        case Kind::NotFromOrganizer:
            left << what
                    + tr("it was not sent by its organizer %1; accept or discard it under "
                         "Tools > Undecided Invitations.")
                          .arg(outcome.message.reading.invitation->organizer);
            break;
        case Kind::Refused:
            left << what
                    + tr("the visitor %1 cannot be announced as invited.")
                          .arg(outcome.intake.attendee);
            break;
        case Kind::Malformed:
            // Malformed outcomes come from readings that have a calendar but no invitation, and
            // such readings carry a fault.
            left << what + calendarFaultText(*outcome.message.reading.fault);
            break;
        case Kind::Failed:
            left << what + tr("not stored: %1").arg(outcome.error);
            break;
        }
    }
    // The first figure counts every outcome, including stale and refused ones, not only the stored
    // ones.
    QString text = tr("Invitations read: %1. Visits stored: %2, changed: %3, cancelled: %4.")
                       .arg(outcomes.size())
                       .arg(stored)
                       .arg(changed)
                       .arg(cancelled);
    if (!left.isEmpty())
        text += QLatin1Char('\n') + tr("Left unread for the desk:") + QLatin1Char('\n')
            + left.join(QLatin1Char('\n'));
    return text;
}

} // namespace kest
