#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>

namespace kest {

class Settings;

// The desk's mail account, kept in the settings file under [mail]. The password is not here:
// it lives in the system keyring (MailPassword).
struct MailSettings
{
    // smtp:// or smtps:// (STARTTLS is used where a smtp:// server offers it), with a port
    // when it is not the usual one.
    QString smtpUrl = QStringLiteral("smtp://127.0.0.1");
    // imap:// or imaps:// (STARTTLS where an imap:// server offers it).
    QString imapUrl = QStringLiteral("imap://127.0.0.1");
    QString userName = QStringLiteral("gatehall");
    // The From address of the notices; empty: the user name.
    QString senderAddress;
    // The mailbox whose unread mail is listed.
    QString mailbox = QStringLiteral("INBOX");
    // How long one send or one reading of the inbox may take before it is given up.
    int timeoutSeconds = 30;

    // The address the notices go out from.
    QString fromAddress() const { return senderAddress.isEmpty() ? userName : senderAddress; }
    // Empty when the settings can be used; otherwise what is wrong with them.
    QString problem() const;

    static MailSettings read(const Settings &settings);
    void write(Settings &settings) const;
    // Writes these settings when they differ from those stored (or a new password is set),
    // after recording the change in the audit trail of `db` in `user`'s name: old -> new for
    // each field, only "password changed" for the password. A change whose entry cannot be
    // recorded is not written.
    DbStatus keep(Settings &settings, bool passwordChanged, const QSqlDatabase &db,
                  const QString &user) const;
};

// The password the desk's account has until another is set.
inline const QString kDefaultMailPassword = QStringLiteral("plum");
inline constexpr int kMinMailTimeoutSeconds = 1;
inline constexpr int kMaxMailTimeoutSeconds = 600;

} // namespace kest
