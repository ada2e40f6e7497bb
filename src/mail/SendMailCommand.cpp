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
#include "visitors/VisitorEntryPanel.h"

#include <QInputDialog>
#include <QLayout>

#include <memory>

namespace kest {

SendMailCommand::SendMailCommand(DeskContext &ctx, VisitorEntryPanel *panel, MailPassword &password,
                                 QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_panel(panel)
    , m_password(password)
    , m_inbox(new InboxView(panel->sideArea()))
    , m_job(new MailJob(this))
    , m_seenJob(new MailJob(this))
{
    panel->sideArea()->layout()->addWidget(m_inbox);
    confirm = [this](const MailNotice &notice) {
        return MailConfirmDialog::confirm(notice, m_panel->window());
    };
    askPassword = [this](const QString &userName) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(
            m_panel->window(), titleVersion(),
            tr("Password of the mail account %1 (kept until kest closes):").arg(userName),
            QLineEdit::Password, QString(), &ok);
        if (!ok || typed.isEmpty())
            return std::nullopt;
        return typed;
    };
    connect(m_job, &MailJob::runningChanged, this, [this](bool running) {
        m_inbox->setBusy(running, tr("Sending the notice and reading the inbox..."));
    });
    connect(m_inbox, &InboxView::messageShown, this, &SendMailCommand::markShown);
}

// The jobs are children: they give up and wait for their work before the window goes.
SendMailCommand::~SendMailCommand() = default;

bool SendMailCommand::isBusy() const { return m_job->isRunning(); }

VisitorDetails SendMailCommand::visitor() const
{
    const VisitForm form = m_panel->form();
    return VisitorDetails{
        form.firstName, form.middleName,           form.lastName, form.company, form.address,
        form.contact,   m_panel->meetingDateText()};
}

void SendMailCommand::run()
{
    if (isBusy())
        return; // one notice at a time: the busy bar shows the one on its way
    const QString address = m_panel->form().email;
    if (!isValidEmail(address)) {
        m_ctx.messenger.message(tr("Please Enter the Correct Mail ID!"), titleVersion(),
                                MessageIcon::Information);
        return;
    }
    m_panel->showAlone();
    m_panel->setCompactLayout(true);

    // Signing on: the account and its password.
    const MailSettings settings = MailSettings::read(m_ctx.settings);
    if (!settings.problem().isEmpty()) {
        connectionFailed();
        return;
    }
    std::optional<QString> password = m_password.password(settings.userName);
    if (!password) {
        password = askPassword(settings.userName);
        if (!password) {
            connectionFailed();
            return;
        }
        m_password.remember(settings.userName, *password);
    }

    const MailNotice notice = MailNotice::visitorWaiting(address, visitor(), m_ctx.clock.now());
    if (!confirm(notice))
        return;
    sendAndRead(settings, *password, notice);
}

void SendMailCommand::sendAndRead(const MailSettings &settings, const QString &password,
                                  const MailNotice &notice)
{
    m_lastSettings = settings;
    m_lastPassword = password;
    auto client = std::make_shared<MailClient>(settings, password);
    struct Outcome
    {
        std::optional<MailFailure> sent;
        InboxReading reading;
    };
    auto outcome = std::make_shared<Outcome>();
    const QDateTime now = m_ctx.clock.now();
    // The inbox is read in the same session, right after the notice has gone.
    m_job->start(
        client,
        [client, outcome, notice, now] {
            outcome->sent = client->send(notice, now);
            if (!outcome->sent)
                outcome->reading = client->fetchUnread();
        },
        [this, outcome] { showOutcome(outcome->sent, outcome->reading); });
}

void SendMailCommand::showOutcome(const std::optional<MailFailure> &sent,
                                  const InboxReading &reading)
{
    if (sent) {
        if (sent->connection)
            connectionFailed();
        else
            m_ctx.messenger.message(sent->description,
                                    tr("Critical Error:") + QString::number(sent->number),
                                    MessageIcon::Critical);
    } else if (!reading.ok()) {
        // The notice is on its way: only the inbox is missing, and the desk must not think
        // the notice failed and send it again.
        m_ctx.messenger.message(tr("The notice has been sent. The inbox could not be read: %1")
                                    .arg(reading.failure->description),
                                titleVersion(), MessageIcon::Information);
    } else {
        m_inbox->setMessages(reading.messages);
    }
    Q_EMIT finished();
}

void SendMailCommand::connectionFailed()
{
    m_ctx.messenger.message(tr("Please Check Your Connection!"), titleVersion(),
                            MessageIcon::Information);
}

void SendMailCommand::markShown(qint64 uid)
{
    if (uid <= 0 || m_lastPassword.isEmpty())
        return;
    m_toMark.append(uid);
    markPending();
}

void SendMailCommand::markPending()
{
    if (m_seenJob->isRunning() || m_toMark.isEmpty())
        return;
    auto client = std::make_shared<MailClient>(m_lastSettings, m_lastPassword);
    const QList<qint64> uids = std::exchange(m_toMark, {});
    // A failure leaves the message unread on the server: it is listed again next time.
    m_seenJob->start(
        client,
        [client, uids] {
            for (const qint64 uid : uids)
                client->markSeen(uid);
        },
        [this] { markPending(); });
}

} // namespace kest
