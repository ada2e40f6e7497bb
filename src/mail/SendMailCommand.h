#pragma once

#include "mail/VisitorNotice.h"

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace kest {

struct DeskContext;
class InboxView;
class MailJob;
class MailPassword;

// "&Send Mail": tells the employee shown on the visitor entry panel that the visitor is waiting,
// then lists the desk's unread mail beside the panel (VisitorNotice does the work). The mail
// goes off the GUI thread; the window keeps working meanwhile, with a busy bar in the inbox.
class SendMailCommand : public QObject
{
    Q_OBJECT
public:
    // The inbox is placed into `inboxArea`, beside the entry panel's fields.
    SendMailCommand(DeskContext &ctx, QWidget *inboxArea, MailPassword &password,
                    QObject *parent = nullptr);
    ~SendMailCommand() override;

    // Checks the employee's `address`, asks for the inbox to be shown (inboxWanted), asks for
    // the password when no keyring has it, shows the notice about `visitor` for confirmation,
    // and sends it.
    void run(const QString &address, const VisitorDetails &visitor);
    bool isBusy() const;
    InboxView *inbox() const { return m_inbox; }

    // How the notice is confirmed (default: the confirmation dialog) and how a password is
    // asked for when no keyring runs (default: a password box); tests answer themselves.
    std::function<bool(const MailNotice &)> confirm;
    std::function<std::optional<QString>(const QString &userName)> askPassword;

Q_SIGNALS:
    // The address is right: the entry panel shows alone in its compact arrangement, with the
    // inbox beside it.
    void inboxWanted();
    // The notice has been sent and the inbox read, or either has failed; cancelled work ends
    // without it.
    void finished();

private:
    void sendAndRead(const MailAccount &account, const MailNotice &notice);
    void showOutcome(const NoticeOutcome &outcome);
    void markShown(qint64 uid);
    void markPending();
    void connectionFailed();

    DeskContext &m_ctx;
    QWidget *m_inboxArea;
    MailPassword &m_password;
    InboxView *m_inbox;
    MailJob *m_job;
    // Marks shown messages read; separate, so that it never holds up a send.
    MailJob *m_seenJob;
    // The account of the last notice: the shown messages are marked read with it.
    std::optional<MailAccount> m_account;
    QList<qint64> m_toMark;
};

} // namespace kest
