/*
 * Checks, loads, saves and audits the mail account settings. problem validates the fields in a
 * fixed order and reports the first fault; read and write map the fields to settings keys; keep
 * compares the new values with those stored, records any difference in the audit trail and only
 * then writes them.
 */
#include "mail/MailSettings.h"

#include "audit/AuditTrail.h"
#include "audit/SettingChanges.h"
#include "desk/Settings.h"

#include <QCoreApplication>
#include <QUrl>

namespace kest {

namespace {

const QString kSmtpKey = QStringLiteral("mail/smtpUrl");
const QString kImapKey = QStringLiteral("mail/imapUrl");
const QString kUserKey = QStringLiteral("mail/userName");
const QString kSenderKey = QStringLiteral("mail/senderAddress");
const QString kMailboxKey = QStringLiteral("mail/mailbox");
const QString kTimeoutKey = QStringLiteral("mail/timeoutSeconds");

bool hasScheme(const QString &url, std::initializer_list<const char *> schemes)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    for (const char *scheme : schemes) {
        if (parsed.scheme() == QLatin1String(scheme))
            return true;
    }
    return false;
}

// Translations of these messages are looked up under the MailSettings context, as for a class
// member.
QString tr(const char *text) { return QCoreApplication::translate("kest::MailSettings", text); }

} // namespace

QString MailSettings::problem() const
{
    if (!hasScheme(smtpUrl, {"smtp", "smtps"}))
        return tr("The SMTP server must be a smtp:// or smtps:// address with a host name.");
    if (!hasScheme(imapUrl, {"imap", "imaps"}))
        return tr("The IMAP server must be an imap:// or imaps:// address with a host name.");
    if (userName.trimmed().isEmpty())
        return tr("The user name is empty.");
    if (mailbox.trimmed().isEmpty())
        return tr("The mailbox is empty.");
    // Example: 0 or 601 fails; 1 and 600 pass.
    if (timeoutSeconds < kMinMailTimeoutSeconds || timeoutSeconds > kMaxMailTimeoutSeconds)
        return tr("The time-out must be between %1 and %2 seconds.")
            .arg(kMinMailTimeoutSeconds)
            .arg(kMaxMailTimeoutSeconds);
    return {};
}

MailSettings MailSettings::read(const Settings &settings)
{
    MailSettings mail;
    mail.smtpUrl = settings.value(kSmtpKey, mail.smtpUrl).toString();
    mail.imapUrl = settings.value(kImapKey, mail.imapUrl).toString();
    mail.userName = settings.value(kUserKey, mail.userName).toString();
    mail.senderAddress = settings.value(kSenderKey, mail.senderAddress).toString();
    mail.mailbox = settings.value(kMailboxKey, mail.mailbox).toString();
    // Each missing key keeps the struct's default value.
    mail.timeoutSeconds = settings.value(kTimeoutKey, mail.timeoutSeconds).toInt();
    return mail;
}

void MailSettings::write(Settings &settings) const
{
    settings.setValue(kSmtpKey, smtpUrl);
    settings.setValue(kImapKey, imapUrl);
    settings.setValue(kUserKey, userName);
    settings.setValue(kSenderKey, senderAddress);
    settings.setValue(kMailboxKey, mailbox);
    settings.setValue(kTimeoutKey, timeoutSeconds);
    settings.sync();
}

DbStatus MailSettings::keep(Settings &settings, bool passwordChanged, const QSqlDatabase &db,
                            const QString &user) const
{
    // The stored values, with defaults for missing keys, are the baseline for what changed.
    const MailSettings before = read(settings);
    // The password row never carries the password itself: its old value is empty, and its new one
    // is "new" only when one was typed.
    const QString changes = describeSettingChanges({
        {QStringLiteral("SMTP server"), before.smtpUrl, smtpUrl},
        {QStringLiteral("IMAP server"), before.imapUrl, imapUrl},
        {QStringLiteral("user name"), before.userName, userName},
        {QStringLiteral("sender address"), before.senderAddress, senderAddress},
        {QStringLiteral("mailbox"), before.mailbox, mailbox},
        {QStringLiteral("time-out"), QString::number(before.timeoutSeconds),
         QString::number(timeoutSeconds)},
        {QStringLiteral("password"), {}, passwordChanged ? QStringLiteral("new") : QString(), true},
    });
    // When nothing differs and there is no new password, nothing is recorded or written, and the
    // result is success.
    if (changes.isEmpty())
        return {};
    // The audit entry goes first; if it cannot be recorded, its status is returned and the
    // settings file stays as it was.
    if (const DbStatus recorded = AuditTrail(db).record(
            {user, AuditAction::SettingsChanged, QStringLiteral("mail account"), changes});
        !recorded.ok())
        return recorded;
    write(settings);
    return {};
}

} // namespace kest
