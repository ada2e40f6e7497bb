#pragma once

#include "mail/MailClient.h"
#include "mail/MailNotice.h"

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace kest {

struct DeskContext;
class InboxView;
class MailJob;
class MailPassword;
class VisitorEntryPanel;

// "&Send Mail": tells the employee shown on the visitor entry panel that the visitor is waiting,
// then lists the desk's unread mail beside the panel. The mail goes off the GUI thread; the
// window keeps working meanwhile, with a busy bar in the inbox.
class SendMailCommand : public QObject
{
    Q_OBJECT
public:
    SendMailCommand(DeskContext &ctx, VisitorEntryPanel *panel, MailPassword &password,
                    QObject *parent = nullptr);
    ~SendMailCommand() override;

    // Checks the address, shows the panel in its compact arrangement with the inbox, asks for
    // the password when no keyring has it, shows the notice for confirmation, and sends it.
    void run();
    bool isBusy() const;
    InboxView *inbox() const { return m_inbox; }

    // How the notice is confirmed (default: the confirmation dialog) and how a password is
    // asked for when no keyring runs (default: a password box); tests answer themselves.
    std::function<bool(const MailNotice &)> confirm;
    std::function<std::optional<QString>(const QString &userName)> askPassword;

Q_SIGNALS:
    // The notice has been sent and the inbox read, or either has failed; cancelled work ends
    // without it.
    void finished();

private:
    VisitorDetails visitor() const;
    void sendAndRead(const MailSettings &settings, const QString &password,
                     const MailNotice &notice);
    void showOutcome(const std::optional<MailFailure> &sent, const InboxReading &reading);
    void markShown(qint64 uid);
    void markPending();
    void connectionFailed();

    DeskContext &m_ctx;
    VisitorEntryPanel *m_panel;
    MailPassword &m_password;
    InboxView *m_inbox;
    MailJob *m_job;
    // Marks shown messages read; separate, so that it never holds up a send.
    MailJob *m_seenJob;
    MailSettings m_lastSettings;
    QString m_lastPassword;
    QList<qint64> m_toMark;
};

} // namespace kest
