#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kest {

// What the invitation to an expected visitor tells them.
struct VisitorInvitation
{
    QString to; // the visitor's mail address
    QString visitorName; // as announced, first and last name
    QDate date;
    QTime from; // the time window, both or neither
    QTime until;
    QString hostName;
    QString siteAddress; // a few lines, as the site's setting holds them
    QString code; // the invitation code the desk scans
};

// The invitation as a message (GMime): a plain text carrying the code as text, and as its
// alternative an HTML text showing the code's QR image, which travels inside the message
// (multipart/related, the image named by its Content-ID). The visitor's name goes into the To
// header through GMime's address API, never pasted into header text; the subject carries no
// outside text.
namespace InvitationMessage {

// Whether a message may go to `address`: a mail address as the desk checks them, without
// blanks or control characters (nothing that could end a header line or an SMTP command).
bool canSendTo(const QString &address);

QString subject(const VisitorInvitation &invitation);
QString plainText(const VisitorInvitation &invitation);
// The code as a QR image, black on white with its quiet zone.
QByteArray qrPng(const QString &code);
// The message from `from`, dated `date`, with CRLF line ends, ready for SMTP.
QByteArray compose(const VisitorInvitation &invitation, const QString &from, const QDateTime &date);

} // namespace InvitationMessage

} // namespace kest
