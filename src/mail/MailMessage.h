#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kest {

struct MailNotice;

// One unread message of the desk's mailbox, as the inbox shows it.
struct InboxMessage
{
    qint64 uid = 0; // the server's number for it in the mailbox; receipt order
    QString subject;
    // The sender's display name, or the address when the sender gave no name.
    QString senderName;
    // When the server received it; the message's own Date when the server did not say.
    QDateTime received;
    // The text, whatever the MIME structure, transfer encoding and character set.
    QString body;
    // The message as the server holds it; empty for one too large to be read whole.
    QByteArray raw;
};

// Reading and writing messages (GMime).
namespace MailMessage {

// A message as the server holds it (RFC 5322 bytes).
InboxMessage parse(const QByteArray &raw);
// A plain-text message from `from`, its text in UTF-8 and labelled so (quoted-printable, so
// every blank arrives as sent), with CRLF line ends, ready for SMTP.
QByteArray compose(const MailNotice &notice, const QString &from, const QDateTime &date);

} // namespace MailMessage

} // namespace kest
