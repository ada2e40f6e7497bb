#pragma once

#include "mail/MailSettings.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

namespace kest::test {

// The mail servers the test run started (tests/mail/mailservers.sh): Dovecot for IMAP and an
// SMTP server delivering into the same mailbox of the user "gatehall" (password "plum").
class MailServers
{
public:
    MailServers()
    {
        const QString dir = qEnvironmentVariable("KEST_TEST_MAIL_DIR");
        QFile env(dir + QStringLiteral("/servers.env"));
        if (dir.isEmpty() || !env.open(QIODevice::ReadOnly))
            return;
        const QStringList lines = QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (key == QLatin1String("KEST_TEST_IMAP_PORT"))
                m_imapPort = value.toInt();
            else if (key == QLatin1String("KEST_TEST_SMTP_PORT"))
                m_smtpPort = value.toInt();
            else if (key == QLatin1String("KEST_TEST_DOVECOT_CONF"))
                m_dovecotConf = value;
        }
    }

    bool running() const { return m_imapPort > 0 && m_smtpPort > 0; }

    // The desk's account on these servers, with a short time-out.
    MailSettings settings() const
    {
        MailSettings mail;
        mail.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(m_smtpPort);
        mail.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(m_imapPort);
        mail.userName = QStringLiteral("gatehall");
        mail.senderAddress = QStringLiteral("gatehall@desk.example");
        mail.timeoutSeconds = 5;
        return mail;
    }
    static QString password() { return QStringLiteral("plum"); }

    // Removes every message of the mailbox.
    bool empty() const
    {
        return doveadm({QStringLiteral("expunge"), QStringLiteral("-u"), QStringLiteral("gatehall"),
                        QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("all")});
    }
    // Makes another mailbox of the user (nothing in it).
    bool createMailbox(const QString &name) const
    {
        doveadm({QStringLiteral("mailbox"), QStringLiteral("delete"), QStringLiteral("-u"),
                 QStringLiteral("gatehall"), name});
        return doveadm({QStringLiteral("mailbox"), QStringLiteral("create"), QStringLiteral("-u"),
                        QStringLiteral("gatehall"), name});
    }
    // Delivers a message straight into the mailbox, unread.
    bool save(const QByteArray &message) const
    {
        return doveadm({QStringLiteral("save"), QStringLiteral("-u"), QStringLiteral("gatehall"),
                        QStringLiteral("-m"), QStringLiteral("INBOX")},
                       message);
    }
    // Delivers many messages at once, unread, in their order (one import from an mbox file,
    // far quicker than one save each).
    bool saveAll(const QList<QByteArray> &messages) const
    {
        QTemporaryDir dir;
        const QString mbox = dir.filePath(QStringLiteral("inbox"));
        QFile file(mbox);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
            return false;
        for (QByteArray message : messages) {
            message.replace("\r\n", "\n");
            // A line of the text that starts like the mbox's separator is marked as such.
            message.replace("\nFrom ", "\n>From ");
            file.write("From kest@desk.example Mon Mar  2 09:00:00 2026\n");
            file.write(message);
            file.write(message.endsWith('\n') ? "\n" : "\n\n");
        }
        file.close();
        // The import runs as the mail user, who has to read the file.
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                  | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(mbox, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        return doveadm({QStringLiteral("import"), QStringLiteral("-u"), QStringLiteral("gatehall"),
                        QStringLiteral("mbox:%1:INBOX=%2:INDEX=MEMORY").arg(dir.path(), mbox),
                        QString(), QStringLiteral("all")});
    }
    // Marks read every message whose subject is `subject`.
    bool markRead(const QString &subject) const
    {
        return doveadm({QStringLiteral("flags"), QStringLiteral("add"), QStringLiteral("-u"),
                        QStringLiteral("gatehall"), QStringLiteral("\\Seen"),
                        QStringLiteral("mailbox"), QStringLiteral("INBOX"),
                        QStringLiteral("header"), QStringLiteral("Subject"), subject});
    }
    // How many messages of the mailbox are unread.
    int unreadCount() const
    {
        QByteArray out;
        if (!doveadm({QStringLiteral("search"), QStringLiteral("-u"), QStringLiteral("gatehall"),
                      QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("unseen")},
                     {}, &out))
            return -1;
        return int(out.count('\n'));
    }

private:
    bool doveadm(QStringList arguments, const QByteArray &input = {},
                 QByteArray *output = nullptr) const
    {
        arguments.prepend(m_dovecotConf);
        arguments.prepend(QStringLiteral("-c"));
        QProcess process;
        process.start(QStringLiteral("doveadm"), arguments);
        if (!process.waitForStarted())
            return false;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            return false;
        if (output)
            *output = process.readAllStandardOutput();
        if (process.exitCode() != 0)
            qWarning("doveadm failed: %s", process.readAllStandardError().constData());
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    int m_imapPort = 0;
    int m_smtpPort = 0;
    QString m_dovecotConf;
};

// A port on 127.0.0.1 where nothing listens.
inline int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when `server` goes
}

} // namespace kest::test
