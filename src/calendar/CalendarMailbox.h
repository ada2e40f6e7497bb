#pragma once

#include "calendar/CalendarIntake.h"
#include "calendar/CalendarInvitation.h"
#include "data/Sql.h"
#include "mail/MailClient.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace kest {

// One calendar message of the mailbox as read, before the desk applies it.
struct CalendarMessage
{
    qint64 uid = 0;
    QString subject;
    QString sender;
    CalendarReading reading;
};

// What became of one calendar message.
struct CalendarMessageOutcome
{
    enum class Kind {
        Applied, // stored, changed or cancelled visits (`intake.change`), or none to store
        Stale, // the desk had this version already
        UnknownOrganizer, // for the desk to decide: left unread
        NotFromOrganizer, // for the desk to decide: left unread
        Refused, // a visitor failed the checks: left unread
        Malformed, // `fault`: left unread
        Failed, // the database failed (`error`): left unread, tried again next time
    };
    CalendarMessage message;
    Kind kind = Kind::Applied;
    CalendarIntakeResult intake;
    QString error;
    // For the desk to decide: the visitors the invitation names.
    QList<CalendarAttendee> visitors;
    // Handled: the message may be marked read.
    bool handled() const { return kind == Kind::Applied || kind == Kind::Stale; }
    // Left for the desk to accept or discard.
    bool undecided() const
    {
        return kind == Kind::UnknownOrganizer || kind == Kind::NotFromOrganizer;
    }
};

// The desk's calendar invitations through its mailbox, in three steps: read the unread mail
// and the invitations in it (off the GUI thread), apply them (on the connection's thread),
// mark read what was handled (off the GUI thread). Messages without a calendar are not
// touched; they stay unread for the inbox.
namespace CalendarMailbox {

struct Fetched
{
    QList<CalendarMessage> messages;
    std::optional<MailFailure> failure;
};
Fetched fetch(const MailClient &client, const QTimeZone &deskZone, const QDate &today,
              int daysAhead);

QList<CalendarMessageOutcome> apply(const QList<CalendarMessage> &messages, QSqlDatabase db,
                                    const QString &user, const QString &deskAddress,
                                    const QDate &today);

// Marks the handled messages read; the first failure, if any (the rest stay unread and are
// read again next time, which changes nothing).
std::optional<MailFailure> markHandled(const MailClient &client,
                                       const QList<CalendarMessageOutcome> &outcomes);

// The messages the desk must accept or discard (UnknownOrganizer, NotFromOrganizer) with the
// visitors each names, in the mailbox's order. Nothing is stored.
DbResult<QList<CalendarMessageOutcome>> undecided(const QList<CalendarMessage> &messages,
                                                  QSqlDatabase db, const QString &deskAddress);

// The desk accepts an undecided message with `host` (an employee id) as the host: its visits
// are stored (or cancelled) as the invitation asks, the decision audited with them. Applied or
// Stale (mark it read), Refused (a visitor failed the checks: nothing stored) or Failed.
CalendarMessageOutcome accept(const CalendarMessage &message, const QString &host, QSqlDatabase db,
                              const QString &user, const QString &deskAddress, const QDate &today);
// The desk discards an undecided message: nothing is stored, the decision is audited.
DbStatus discard(const CalendarMessage &message, QSqlDatabase db, const QString &user);

// Why a message was left for the desk, in one sentence.
QString whyUndecided(const CalendarMessageOutcome &outcome);

// The result in a few lines for the desk: counts, then each message left for the desk.
QString summary(const QList<CalendarMessageOutcome> &outcomes);

} // namespace CalendarMailbox

} // namespace kest
