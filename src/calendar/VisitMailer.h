#pragma once

#include "data/VisitorDetails.h"
#include "mail/VisitorNotice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

struct DeskContext;
class MailJob;
class MailPassword;

// The mail the expected visits bring, as the site's settings ask for it: the invitation to a
// visitor announced with a mail address (at the desk, from a file or from a calendar), and the
// host's notice the moment an expected visitor is welcomed. The messages go out through the
// desk's mail account off the GUI thread, one after another; a message that cannot go is told
// to the desk and changes nothing stored.
class VisitMailer : public QObject
{
    Q_OBJECT
public:
    VisitMailer(DeskContext &ctx, MailPassword &password, QObject *parent = nullptr);
    ~VisitMailer() override;

    // Visits just announced: with the setting on, each still expected with a mail address gets
    // its invitation. How many invitations were put on their way.
    int inviteVisitors(const QList<qint64> &visitIds);
    // An expected visitor was just welcomed with a gate pass: with the setting on, the host at
    // `hostAddress` gets the notice that the visitor is waiting. Whether it was put on its way.
    bool notifyHost(const QString &hostAddress, const VisitorDetails &visitor);

    bool isBusy() const;

    // How a password is asked for when no keyring has it (default: a password box).
    std::function<std::optional<QString>(const QString &userName)> askPassword;

Q_SIGNALS:
    // Every message put on its way has been sent, or has failed and been told.
    void finished();

private:
    struct Outgoing
    {
        QString to;
        QByteArray message;
        QString what; // names the message to the desk when it fails
    };
    std::optional<MailAccount> signOn();
    void queue(const MailAccount &account, QList<Outgoing> outgoing);
    void sendPending();
    void tellFailures(const QStringList &failures);

    DeskContext &m_ctx;
    MailPassword &m_password;
    MailJob *m_job;
    std::optional<MailAccount> m_account;
    QList<Outgoing> m_pending;
};

} // namespace kest
