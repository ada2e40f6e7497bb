#pragma once

#include "mail/MailSettings.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace kest {

class MailPassword;
class Messenger;
class Settings;

// "Mail Account": the servers, the user name, the sender's address, the mailbox and the
// time-out, kept in the settings file; the password goes to the keyring (or, without one, is
// kept for this run). An empty password field keeps the password as it is.
class MailSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // `db`, `user`: the audit trail a change is recorded in, and who is logged in.
    MailSettingsDialog(Settings &settings, MailPassword &password, Messenger &messenger,
                       QSqlDatabase db, QString user, QWidget *parent = nullptr);

    // Checks and keeps what was typed; false (with a message) when something is wrong.
    bool save();

    QLineEdit *smtpServerField() const { return m_smtp; }
    QLineEdit *imapServerField() const { return m_imap; }
    QLineEdit *userNameField() const { return m_user; }
    QLineEdit *senderField() const { return m_sender; }
    QLineEdit *mailboxField() const { return m_mailbox; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QSpinBox *timeoutField() const { return m_timeout; }

private:
    Settings &m_settings;
    MailPassword &m_password;
    Messenger &m_messenger;
    QSqlDatabase m_db;
    QString m_userName;
    QLineEdit *m_smtp;
    QLineEdit *m_imap;
    QLineEdit *m_user;
    QLineEdit *m_sender;
    QLineEdit *m_mailbox;
    QLineEdit *m_passwordField;
    QSpinBox *m_timeout;
};

} // namespace kest
