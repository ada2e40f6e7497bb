/*
 * Drives the visitor notice from the GUI. run checks the address and signs on through
 * VisitorNotice, asking for a password through the askPassword hook. The confirm hook then
 * approves the composed notice, and the sending and inbox reading go to m_job. When that job
 * finishes, showOutcome fills the inbox view or words the failure. Messages the inbox view reports
 * as shown are queued in m_toMark and marked read by m_seenJob, one batch at a time, using the
 * account that sendAndRead stored in m_account. Both hooks are public members given defaults here,
 * so a caller can replace them after construction.
 */
#include "mail/SendMailCommand.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "input/Email.h"
#include "mail/InboxView.h"
#include "mail/MailConfirmDialog.h"
#include "mail/MailJob.h"
#include "mail/MailPassword.h"

#include <QInputDialog>
#include <QLayout>

#include <memory>

namespace kest {

SendMailCommand::SendMailCommand(DeskContext &ctx, QWidget *inboxArea, MailPassword &password,
                                 QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_inboxArea(inboxArea)
    , m_password(password)
    , m_inbox(new InboxView(inboxArea))
    , m_job(new MailJob(this))
    , m_seenJob(new MailJob(this))
{
    inboxArea->layout()->addWidget(m_inbox);
    // Both default hooks use the top-level window of the inbox area as their dialog parent.
    confirm = [this](const MailNotice &notice) {
        return MailConfirmDialog::confirm(notice, m_inboxArea->window());
    };
    askPassword = [this](const QString &userName) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(
            m_inboxArea->window(), titleVersion(),
            tr("Password of the mail account %1 (kept until kest closes):").arg(userName),
            QLineEdit::Password, QString(), &ok);
        // A cancelled box and an empty text both count as no password, so signOn gives no account
        // and run reports a connection problem.
        if (!ok || typed.isEmpty())
            return std::nullopt;
        return typed;
    };
    // Only the send job drives the busy bar; marking messages read runs without it.
    connect(m_job, &MailJob::runningChanged, this, [this](bool running) {
        m_inbox->setBusy(running, tr("Sending the notice and reading the inbox..."));
    });
    // Each message the inbox shows is queued to be marked read on the server.
    connect(m_inbox, &InboxView::messageShown, this, &SendMailCommand::markShown);
}

// The jobs are children: they give up and wait for their work before the window goes.
SendMailCommand::~SendMailCommand() = default;

// Busy only while the send job runs, so a pending mark-read batch never blocks a new notice.
bool SendMailCommand::isBusy() const { return m_job->isRunning(); }

void SendMailCommand::run(const QString &address, const VisitorDetails &visitor)
{
    if (isBusy())
        return; // one notice at a time: the busy bar shows the one on its way
    // checkAddress returns a value only for a malformed address, so a value stops the command
    // before the inbox is shown or a password is asked for.
    if (VisitorNotice::checkAddress(address)) {
        m_ctx.messenger.message(tr("Please Enter the Correct Mail ID!"), titleVersion(),
                                MessageIcon::Information);
        return;
    }
    // Emitted before sign-on, so the inbox is shown even when sign-on or confirmation then stops
    // the command.
    Q_EMIT inboxWanted();
    const std::optional<MailAccount> account =
        VisitorNotice::signOn(m_ctx.settings, m_password, askPassword);
    // No account means the settings were unusable or no password was given; both are worded as a
    // connection problem.
    if (!account) {
        connectionFailed();
        return;
    }
    const MailNotice notice = VisitorNotice::compose(address, visitor, m_ctx.clock.now());
    // A declined notice ends the command, and finished is not emitted; the same holds for every
    // early return above.
    if (!confirm(notice))
        return;
    sendAndRead(*account, notice);
}

void SendMailCommand::sendAndRead(const MailAccount &account, const MailNotice &notice)
{
    // Kept before the job starts, so messages shown from this inbox are marked read with this
    // account; it replaces the account of any earlier notice.
    m_account = account;
    // The client and outcome are shared by the work lambda, which writes the outcome, and the
    // completion lambda, which reads it.
    auto client = std::make_shared<MailClient>(account.settings, account.password);
    auto outcome = std::make_shared<NoticeOutcome>();
    // The time is taken on the GUI thread and copied into the work lambda.
    const QDateTime now = m_ctx.clock.now();
    m_job->start(
        client,
        [client, outcome, notice, now] {
            *outcome = VisitorNotice::sendAndRead(*client, notice, now);
        },
        [this, outcome] { showOutcome(*outcome); });
}

void SendMailCommand::showOutcome(const NoticeOutcome &outcome)
{
    // Success replaces the inbox list with the unread messages read in the same session.
    if (outcome.ok()) {
        m_inbox->setMessages(outcome.messages);
        Q_EMIT finished();
        return;
    }
    // ok() is !failure, so after the success branch failure always holds a value.
    switch (*outcome.failure) {
    case NoticeFailure::WrongAddress: // checked before anything went
    case NoticeFailure::NoConnection:
        connectionFailed();
        break;
    // The server's error number is appended to the title; for example, number 550 gives "Critical
    // Error:550".
    case NoticeFailure::NotSent:
        m_ctx.messenger.message(outcome.detail.description,
                                tr("Critical Error:") + QString::number(outcome.detail.number),
                                MessageIcon::Critical);
        break;
    // The message first states that the notice went, then names why the inbox read failed.
    case NoticeFailure::InboxUnread:
        m_ctx.messenger.message(tr("The notice has been sent. The inbox could not be read: %1")
                                    .arg(outcome.detail.description),
                                titleVersion(), MessageIcon::Information);
        break;
    }
    // Every failure case also ends with finished, just as success does.
    Q_EMIT finished();
}

void SendMailCommand::connectionFailed()
{
    m_ctx.messenger.message(tr("Please Check Your Connection!"), titleVersion(),
                            MessageIcon::Information);
}

void SendMailCommand::markShown(qint64 uid)
{
    // Ids that are not positive are ignored, as is anything shown before a notice has set an
    // account.
    if (uid <= 0 || !m_account)
        return;
    m_toMark.append(uid);
    markPending();
}

void SendMailCommand::markPending()
{
    // At most one mark-read job runs at a time. Ids shown meanwhile wait in m_toMark, and the
    // completion callback calls this again to send them as the next batch. For example, ids 5 and
    // 7 shown while batch {3} runs go out together as {5, 7} afterwards.
    if (m_seenJob->isRunning() || m_toMark.isEmpty())
        return;
    auto client = std::make_shared<MailClient>(m_account->settings, m_account->password);
    // Takes the whole queue and leaves it empty, so ids queued while the job runs start a fresh
    // batch.
    const QList<qint64> uids = std::exchange(m_toMark, {});
    // A failure leaves the message unread on the server: it is listed again next time.
    m_seenJob->start(
        client, [client, uids] { VisitorNotice::markRead(*client, uids); },
        [this] { markPending(); });
}

} // namespace kest
