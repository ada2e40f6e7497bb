/*
 * Edits the mail account: the constructor fills the fields from the stored settings and leaves the
 * password field empty, and OK calls save, which closes the dialog only when it succeeds. save
 * validates the trimmed values, records and writes them through MailSettings::keep, and only then
 * hands a typed password to MailPassword, telling the user when it could only be kept for this
 * run.
 */
#include "mail/MailSettingsDialog.h"

#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "mail/MailPassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace kest {

MailSettingsDialog::MailSettingsDialog(Settings &settings, MailPassword &password,
                                       Messenger &messenger, QSqlDatabase db, QString user,
                                       QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_password(password)
    , m_messenger(messenger)
    , m_db(std::move(db))
    , m_userName(std::move(user))
    , m_smtp(makeLineEdit(this, QStringLiteral("txtSmtpServer")))
    , m_imap(makeLineEdit(this, QStringLiteral("txtImapServer")))
    , m_user(makeLineEdit(this, QStringLiteral("txtMailUser")))
    , m_sender(makeLineEdit(this, QStringLiteral("txtMailSender")))
    , m_mailbox(makeLineEdit(this, QStringLiteral("txtMailbox")))
    , m_passwordField(makeLineEdit(this, QStringLiteral("txtMailPassword")))
    , m_timeout(new QSpinBox(this))
{
    setObjectName(QStringLiteral("dlgMailSettings"));
    setWindowTitle(tr("Mail Account"));
    // The stored password is never put in the field; an empty field means unchanged.
    const MailSettings mail = MailSettings::read(settings);
    m_smtp->setText(mail.smtpUrl);
    m_smtp->setPlaceholderText(QStringLiteral("smtp://mail.example.com:587"));
    m_imap->setText(mail.imapUrl);
    m_imap->setPlaceholderText(QStringLiteral("imaps://mail.example.com"));
    m_user->setText(mail.userName);
    m_sender->setText(mail.senderAddress);
    m_sender->setPlaceholderText(tr("the user name"));
    m_mailbox->setText(mail.mailbox);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(tr("unchanged"));
    m_timeout->setObjectName(QStringLiteral("spnMailTimeout"));
    // The spin box range matches the range problem accepts, so the time-out cannot fail that check
    // from here.
    m_timeout->setRange(kMinMailTimeoutSeconds, kMaxMailTimeoutSeconds);
    m_timeout->setSuffix(tr(" s"));
    m_timeout->setValue(mail.timeoutSeconds);

    auto *form = new QFormLayout(this);
    form->addRow(makeLabel(this, tr("SMTP server"), m_smtp), m_smtp);
    form->addRow(makeLabel(this, tr("IMAP server"), m_imap), m_imap);
    form->addRow(makeLabel(this, tr("User name"), m_user), m_user);
    form->addRow(makeLabel(this, tr("Password"), m_passwordField), m_passwordField);
    form->addRow(makeLabel(this, tr("Sender address"), m_sender), m_sender);
    form->addRow(makeLabel(this, tr("Mailbox"), m_mailbox), m_mailbox);
    form->addRow(makeLabel(this, tr("Time-out"), m_timeout), m_timeout);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // Tab follows the fields as shown, not the order they were made in.
    const QList<QWidget *> shown{m_smtp,   m_imap,    m_user,    m_passwordField,
                                 m_sender, m_mailbox, m_timeout, buttons};
    // Each pair links one field to the next, from the SMTP server down to the buttons.
    for (qsizetype i = 1; i < shown.size(); ++i)
        setTabOrder(shown.at(i - 1), shown.at(i));
    // A failed save keeps the dialog open with what was typed, so it can be corrected.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool MailSettingsDialog::save()
{
    MailSettings mail;
    // Only the text fields are trimmed; the password is taken as typed, blanks included.
    mail.smtpUrl = m_smtp->text().trimmed();
    mail.imapUrl = m_imap->text().trimmed();
    mail.userName = m_user->text().trimmed();
    mail.senderAddress = m_sender->text().trimmed();
    mail.mailbox = m_mailbox->text().trimmed();
    mail.timeoutSeconds = m_timeout->value();
    // An invalid entry stops here, before anything is recorded or written.
    const QString problem = mail.problem();
    if (!problem.isEmpty()) {
        m_messenger.message(problem, titleVersion(), MessageIcon::Information);
        return false;
    }
    // A non-empty field alone counts as a new password, even one equal to the current one.
    const bool newPassword = !m_passwordField->text().isEmpty();
    // keep runs before the password is remembered, so a change that cannot be audited leaves both
    // the settings and the password untouched.
    if (const DbStatus kept = mail.keep(m_settings, newPassword, m_db, m_userName); !kept.ok()) {
        m_messenger.message(kept.error.text(), titleApp(), MessageIcon::Critical);
        return false;
    }
    if (newPassword) {
        // The password is stored under the user name just saved, which may differ from the one
        // before.
        if (!m_password.remember(mail.userName, m_passwordField->text()))
            m_messenger.message(
                tr("No keyring is running: the password is kept until kest closes."),
                titleVersion(), MessageIcon::Information);
        // Clearing the field means a second save does not count the same password as new again.
        m_passwordField->clear();
    }
    return true;
}

} // namespace kest
