/*
 * Static steps behind the visitor notice, with no widgets. checkAddress and signOn run first on
 * the GUI side, compose builds the message, and sendAndRead and markRead do the blocking mail work
 * with a MailClient the caller supplies. A password typed during signOn is handed to
 * MailPassword::remember.
 */
#include "mail/VisitorNotice.h"

#include "input/Email.h"
#include "mail/MailPassword.h"

namespace kest {

std::optional<NoticeFailure> VisitorNotice::checkAddress(const QString &address)
{
    if (!isValidEmail(address))
        return NoticeFailure::WrongAddress;
    return std::nullopt;
}

std::optional<MailAccount> VisitorNotice::signOn(const Settings &settings, MailPassword &password,
                                                 const AskPassword &ask)
{
    MailAccount account{MailSettings::read(settings), {}};
    // A non-empty problem text from the settings stops sign-on before any password is looked up or
    // asked for.
    if (!account.settings.problem().isEmpty())
        return std::nullopt;
    std::optional<QString> known = password.password(account.settings.userName);
    if (!known) {
        known = ask(account.settings.userName);
        if (!known)
            return std::nullopt;
        password.remember(account.settings.userName, *known);
    }
    account.password = *known;
    return account;
}

MailNotice VisitorNotice::compose(const QString &address, const VisitorDetails &visitor,
                                  const QDateTime &now)
{
    return MailNotice::visitorWaiting(address, visitor, now);
}

NoticeOutcome VisitorNotice::sendAndRead(const MailClient &client, const MailNotice &notice,
                                         const QDateTime &now)
{
    NoticeOutcome outcome;
    // A send failure flagged as a connection failure becomes NoConnection, and any other becomes
    // NotSent; in both cases the inbox is not read.
    if (const std::optional<MailFailure> sent = client.send(notice, now)) {
        outcome.failure = sent->connection ? NoticeFailure::NoConnection : NoticeFailure::NotSent;
        outcome.detail = *sent;
        return outcome;
    }
    // Reached only after a successful send, so an inbox failure still means the notice went.
    InboxReading reading = client.fetchUnread();
    if (!reading.ok()) {
        outcome.failure = NoticeFailure::InboxUnread;
        outcome.detail = *reading.failure;
        return outcome;
    }
    outcome.messages = std::move(reading.messages);
    return outcome;
}

void VisitorNotice::markRead(const MailClient &client, const QList<qint64> &uids)
{
    // Marks one uid per call, in the order given.
    for (const qint64 uid : uids)
        client.markSeen(uid);
}

} // namespace kest
