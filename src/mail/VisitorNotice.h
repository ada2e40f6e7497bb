#pragma once

#include "mail/MailClient.h"
#include "mail/MailNotice.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

class MailPassword;
class Settings;

// Where telling the employee stopped, for the command to word.
enum class NoticeFailure {
    // The employee's address is not a mail address: nothing else happens.
    WrongAddress,
    // The account cannot sign on: unusable settings, no password given, the login refused,
    // the server down or silent.
    NoConnection,
    // The server refused the notice: `detail` holds its error number and description.
    NotSent,
    // The notice went; the inbox could not be read (`detail` tells why). The desk must not
    // think the notice failed and send it again.
    InboxUnread,
};

// The account the notice goes out from, with its password.
struct MailAccount
{
    MailSettings settings;
    QString password;
};

// What sending the notice and reading the inbox came to.
struct [[nodiscard]] NoticeOutcome
{
    std::optional<NoticeFailure> failure;
    MailFailure detail; // the transport's failure, when there is one
    QList<InboxMessage> messages; // the unread mail in order of receipt, when it was read
    bool ok() const { return !failure; }
};

// Telling the visited employee that their visitor is waiting, then reading the desk's unread
// mail: the address checked, the account signed on, the notice composed, sent and the inbox
// read in the same session, and the messages shown marked read. No widgets: the command asks
// for the password and the confirmation, shows the outcome and runs the mail off the GUI
// thread.
class VisitorNotice
{
public:
    // Asks the user for the password of the account `userName`; none when not given.
    using AskPassword = std::function<std::optional<QString>(const QString &userName)>;

    // WrongAddress, or nothing when the notice can go to `address`.
    [[nodiscard]] static std::optional<NoticeFailure> checkAddress(const QString &address);
    // The account of the settings with its password: the keyring's or this run's, else asked
    // for (and then kept). None (NoConnection) when the settings are unusable or no password
    // is given.
    [[nodiscard]] static std::optional<MailAccount> signOn(const Settings &settings,
                                                           MailPassword &password,
                                                           const AskPassword &ask);
    // The notice to `address` about `visitor`, dated `now`.
    static MailNotice compose(const QString &address, const VisitorDetails &visitor,
                              const QDateTime &now);
    // Sends the notice and, when it went, reads the unread mail in the same session. Blocks:
    // callers run it off the GUI thread.
    static NoticeOutcome sendAndRead(const MailClient &client, const MailNotice &notice,
                                     const QDateTime &now);
    // Marks the messages read (they have been shown). A failure leaves a message unread on
    // the server: it is listed again next time. Blocks as sendAndRead does.
    static void markRead(const MailClient &client, const QList<qint64> &uids);
};

} // namespace kest
