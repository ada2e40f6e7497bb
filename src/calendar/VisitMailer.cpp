/*
 * Sends the mail that the invitation settings ask for: invitations to newly announced visitors and
 * a notice to a host when the visitor arrives. Both public paths read InvitationSettings, sign on
 * through VisitorNotice with the shared MailPassword, compose each message and pass it to queue.
 * queue keeps the account and appends the messages to m_pending. sendPending runs one MailJob at a
 * time: it takes the whole pending batch, sends it on the job's work function and collects
 * failures. When the job completes, the callback reports the failures and calls sendPending again,
 * so messages queued in the meantime go out next, and finished is emitted once nothing is left.
 */
#include "calendar/VisitMailer.h"

#include "calendar/InvitationMessage.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "expected/ExpectedVisitStore.h"
#include "expected/InvitationSettings.h"
#include "mail/MailJob.h"
#include "mail/MailMessage.h"
#include "mail/MailPassword.h"
#include "visitors/PassCode.h"

#include <QHash>
#include <QInputDialog>

#include <memory>

namespace kest {

namespace {

// Joins the trimmed parts with a space and trims again, so a missing part leaves no stray space:
// (" Ann", "") gives "Ann", and two empty parts give "".
QString nameOf(const QString &first, const QString &last)
{
    return QStringList{first.trimmed(), last.trimmed()}.join(QLatin1Char(' ')).trimmed();
}

} // namespace

VisitMailer::VisitMailer(DeskContext &ctx, MailPassword &password, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_password(password)
    , m_job(new MailJob(this))
{
    // The default prompt returns no password when the box is cancelled or left empty, so an empty
    // password is treated the same as a refusal.
    askPassword = [](const QString &userName) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(
            nullptr, titleVersion(),
            tr("Password of the mail account %1 (kept until kest closes):").arg(userName),
            QLineEdit::Password, QString(), &ok);
        if (!ok || typed.isEmpty())
            return std::nullopt;
        return typed;
    };
}

// The job is a child: it gives up and waits for its work before the mailer goes.
VisitMailer::~VisitMailer() = default;

bool VisitMailer::isBusy() const { return m_job->isRunning(); }

std::optional<MailAccount> VisitMailer::signOn()
{
    // Without an account the desk is told here, and both callers return 0 or false without queuing
    // anything.
    const std::optional<MailAccount> account =
        VisitorNotice::signOn(m_ctx.settings, m_password, askPassword);
    if (!account)
        m_ctx.messenger.message(tr("The mail could not be sent: Please Check Your Connection!"),
                                titleVersion(), MessageIcon::Information);
    return account;
}

int VisitMailer::inviteVisitors(const QList<qint64> &visitIds)
{
    if (visitIds.isEmpty())
        return 0;
    // The settings are read again on each call, so the current value of mailVisitor decides
    // whether anything is sent.
    const auto settings = InvitationSettings(m_ctx.db).read();
    if (!settings.ok()) {
        m_ctx.messenger.message(
            tr("The invitations could not be mailed: %1").arg(settings.error.text()),
            titleVersion(), MessageIcon::Information);
        return 0;
    }
    if (!settings.value.mailVisitor)
        return 0;
    const ExpectedVisitStore store(m_ctx.db);
    QList<ExpectedVisit> visits;
    // Visits that fail to load, no longer exist, are no longer Expected or have no usable address
    // are skipped without a word. The returned count covers only the visits that remain.
    for (const qint64 id : visitIds) {
        const auto visit = store.visit(id);
        if (visit.ok() && visit.value && visit.value->state == ExpectedState::Expected
            && InvitationMessage::canSendTo(visit.value->email.trimmed()))
            visits << *visit.value;
    }
    if (visits.isEmpty())
        return 0;
    const auto hosts = store.hosts();
    const auto code = PassCode::ofDatabase(m_ctx.db);
    // The message shows the hosts' error when reading the hosts failed, and the pass code's error
    // otherwise.
    if (!hosts.ok() || !code.ok()) {
        m_ctx.messenger.message(tr("The invitations could not be mailed: %1")
                                    .arg((hosts.ok() ? code.error : hosts.error).text()),
                                titleVersion(), MessageIcon::Information);
        return 0;
    }
    // Signing on comes after the filtering, so no password is asked for when there is nothing to
    // send.
    const std::optional<MailAccount> account = signOn();
    if (!account)
        return 0;
    QHash<QString, QString> hostNames;
    for (const Employee &host : hosts.value)
        hostNames.insert(host.id.toUpper(), nameOf(host.firstName, host.lastName));
    const InvitationCode invitations = code.value.invitationCode();
    const QDateTime now = m_ctx.clock.now();
    QList<Outgoing> outgoing;
    for (const ExpectedVisit &visit : visits) {
        VisitorInvitation invitation;
        invitation.to = visit.email.trimmed();
        invitation.visitorName = nameOf(visit.firstName, visit.lastName);
        invitation.date = visit.date;
        invitation.from = visit.from;
        invitation.until = visit.until;
        invitation.hostName = hostNames.value(visit.employeeId.trimmed().toUpper());
        invitation.siteAddress = settings.value.siteAddress;
        invitation.code = invitations.payloadFor(visit.id, visit.date);
        outgoing << Outgoing{
            invitation.to,
            InvitationMessage::compose(invitation, account->settings.fromAddress(), now),
            tr("the invitation to %1").arg(invitation.visitorName)};
    }
    // The count is taken before outgoing is moved into queue.
    const int count = int(outgoing.size());
    queue(*account, std::move(outgoing));
    return count;
}

bool VisitMailer::notifyHost(const QString &hostAddress, const VisitorDetails &visitor)
{
    const auto settings = InvitationSettings(m_ctx.db).read();
    if (!settings.ok()) {
        m_ctx.messenger.message(
            tr("The host's notice could not be sent: %1").arg(settings.error.text()),
            titleVersion(), MessageIcon::Information);
        return false;
    }
    if (!settings.value.notifyHostOnArrival)
        return false;
    const QString address = hostAddress.trimmed();
    if (!InvitationMessage::canSendTo(address)) {
        m_ctx.messenger.message(
            tr("The host's notice could not be sent: the host has no usable mail address."),
            titleVersion(), MessageIcon::Information);
        return false;
    }
    const std::optional<MailAccount> account = signOn();
    if (!account)
        return false;
    const QDateTime now = m_ctx.clock.now();
    const MailNotice notice = VisitorNotice::compose(address, visitor, now);
    queue(*account,
          {Outgoing{address, MailMessage::compose(notice, account->settings.fromAddress(), now),
                    tr("the notice to %1").arg(address)}});
    return true;
}

void VisitMailer::queue(const MailAccount &account, QList<Outgoing> outgoing)
{
    // Every later batch uses the most recent account. A batch that is already sending keeps the
    // client it was started with.
    m_account = account;
    m_pending += std::move(outgoing);
    sendPending();
}

void VisitMailer::sendPending()
{
    // The running job's completion calls sendPending again, so the new messages wait without being
    // lost.
    if (m_job->isRunning())
        return; // the messages wait for the ones on their way
    // This branch is also reached after the last batch completes, which is when finished is
    // emitted.
    if (m_pending.isEmpty() || !m_account) {
        Q_EMIT finished();
        return;
    }
    // client and failures are shared pointers captured by both callbacks, so they stay alive until
    // the completion callback has run.
    auto client = std::make_shared<MailClient>(m_account->settings, m_account->password);
    auto failures = std::make_shared<QStringList>();
    // Emptying m_pending here makes messages queued during the send form the next batch.
    const QList<Outgoing> sending = std::exchange(m_pending, {});
    m_job->start(
        client,
        [client, failures, sending] {
            // Every message is tried even after an earlier one fails. Each failure is recorded as
            // "what: description".
            for (const Outgoing &message : sending) {
                if (const std::optional<MailFailure> failed =
                        client->sendMessage(message.to, message.message))
                    *failures << QStringLiteral("%1: %2").arg(message.what, failed->description);
            }
        },
        [this, failures] {
            tellFailures(*failures);
            sendPending();
        });
}

void VisitMailer::tellFailures(const QStringList &failures)
{
    // Nothing is reported when every message went out.
    if (failures.isEmpty())
        return;
    m_ctx.messenger.message(
        tr("Not sent (what was stored stays as it is):\n%1").arg(failures.join(QLatin1Char('\n'))),
        titleVersion(), MessageIcon::Information);
}

} // namespace kest
