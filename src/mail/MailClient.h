#pragma once

#include "mail/MailMessage.h"
#include "mail/MailSettings.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace kest {

struct MailNotice;

// Why a mail operation failed: the transport's error number and its description.
struct MailFailure
{
    int number = 0;
    QString description;
    bool timedOut = false;
    // The server could not be reached, refused the login, or did not answer in time: the
    // connection is the problem, not the message.
    bool connection = false;
};

// The unread messages of the mailbox in order of receipt, or why they could not be read.
struct InboxReading
{
    QList<InboxMessage> messages;
    std::optional<MailFailure> failure;
    bool ok() const { return !failure; }
};

// The desk's mail over libcurl: one notice out over SMTP, the unread mail of the mailbox in
// over IMAP. Each call blocks until it is done, has failed, has run past the settings'
// time-out or has been cancelled, so callers run it off the GUI thread. The password is used
// for the logins only; it is never logged or shown.
class MailClient
{
public:
    MailClient(MailSettings settings, QString password);

    // Makes every running and later call of this client give up at once (from any thread).
    void cancel() { m_cancelled->store(true); }
    std::shared_ptr<std::atomic_bool> cancelFlag() const { return m_cancelled; }

    // Sends `notice` from the account's address, dated `date`.
    std::optional<MailFailure> send(const MailNotice &notice, const QDateTime &date) const;
    // Sends a composed message (RFC 5322 bytes, CRLF line ends) to `to`, a checked address.
    std::optional<MailFailure> sendMessage(const QString &to, const QByteArray &message) const;
    // The unread messages (at most kMaxListedMessages), in order of receipt. Reading them
    // leaves them unread on the server. A message larger than kMaxReadMessageBytes is listed
    // with its sender, subject and date, and a note in place of its text.
    InboxReading fetchUnread() const;
    // Marks one message read (it has been shown).
    std::optional<MailFailure> markSeen(qint64 uid) const;

private:
    MailSettings m_settings;
    QString m_password;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
};

// The inbox lists at most this many subjects.
inline constexpr int kMaxListedMessages = 32767;
// The largest message the inbox reads whole (the text is all it shows; a larger message is
// mostly its attachments).
inline constexpr qint64 kMaxReadMessageBytes = qint64(16) << 20;
// How many messages' sizes one command asks for.
inline constexpr int kMessagesPerSizeCommand = 20;

} // namespace kest
