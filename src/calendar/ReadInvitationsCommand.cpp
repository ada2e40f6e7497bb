/*
 * Runs one mailbox reading at a time, started by the menu (byHand) or by the timer that
 * sessionStarted arms. start signs on and hands the fetch to m_job. On completion, applyFetched
 * applies the messages on the desk's connection and reports the result. It then emits the
 * announcement signals, starts m_markJob to mark handled messages read in the background, and
 * emits finished. byHand decides whether a password may be asked for and whether failures and
 * empty results are shown.
 */
#include "calendar/ReadInvitationsCommand.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "mail/MailJob.h"
#include "mail/MailPassword.h"

#include <QInputDialog>
#include <QTimer>

#include <memory>

namespace kest {

ReadInvitationsCommand::ReadInvitationsCommand(DeskContext &ctx, MailPassword &password,
                                               QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_password(password)
    , m_job(new MailJob(this))
    , m_markJob(new MailJob(this))
    , m_timer(new QTimer(this))
{
    // Cancelling the dialog and confirming an empty field both count as no password.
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
    connect(m_timer, &QTimer::timeout, this, [this] { start(false); });
}

ReadInvitationsCommand::~ReadInvitationsCommand() = default;

int ReadInvitationsCommand::daysAhead(const Settings &settings)
{
    // An unset setting gives kDefaultDaysAhead; a non-numeric one reads as 0 and is raised to 1;
    // anything above kMaxCalendarDays is cut down to it.
    return qBound(1, settings.value(QString::fromLatin1(kDaysAheadKey), kDefaultDaysAhead).toInt(),
                  kMaxCalendarDays);
}

bool ReadInvitationsCommand::isBusy() const { return m_job->isRunning(); }

bool ReadInvitationsCommand::isScheduled() const { return m_timer->isActive(); }

void ReadInvitationsCommand::run() { start(true); }

void ReadInvitationsCommand::sessionStarted()
{
    // Each login rereads the setting and restarts the timer, so a changed interval applies from
    // the next login; 0, negative or non-numeric stops it.
    const int minutes = m_ctx.settings.value(QString::fromLatin1(kEveryMinutesKey), 0).toInt();
    if (minutes <= 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(std::chrono::minutes(minutes));
}

void ReadInvitationsCommand::sessionEnded() { m_timer->stop(); }

void ReadInvitationsCommand::start(bool byHand)
{
    // Only the fetch job counts as busy: a marking still running from the last reading does not
    // block a new one.
    if (isBusy())
        return; // one reading at a time
    // The timer's reading asks nobody: without a stored password it waits for the menu item.
    const VisitorNotice::AskPassword ask = byHand
        ? askPassword
        : VisitorNotice::AskPassword([](const QString &) { return std::optional<QString>(); });
    const std::optional<MailAccount> account =
        VisitorNotice::signOn(m_ctx.settings, m_password, ask);
    if (!account) {
        if (byHand)
            m_ctx.messenger.message(tr("Please Check Your Connection!"), titleVersion(),
                                    MessageIcon::Information);
        Q_EMIT finished();
        return;
    }
    const int days = daysAhead(m_ctx.settings);
    // Client and result are shared by the background work and the completion, which reads what the
    // work wrote; today is fixed here, before the job runs.
    auto client = std::make_shared<MailClient>(account->settings, account->password);
    auto fetched = std::make_shared<CalendarMailbox::Fetched>();
    const QDate today = m_ctx.clock.today();
    // The account is copied into the completion because the optional holding it ends with this
    // function.
    m_job->start(
        client,
        [client, fetched, today, days] {
            *fetched = CalendarMailbox::fetch(*client, QTimeZone::systemTimeZone(), today, days);
        },
        [this, fetched, account = *account, byHand] { applyFetched(*fetched, account, byHand); });
}

void ReadInvitationsCommand::applyFetched(const CalendarMailbox::Fetched &fetched,
                                          const MailAccount &account, bool byHand)
{
    if (fetched.failure) {
        if (byHand)
            m_ctx.messenger.message(
                tr("The mailbox could not be read: %1").arg(fetched.failure->description),
                titleVersion(), MessageIcon::Information);
        Q_EMIT finished();
        return;
    }
    // The visits are stored on the desk's own connection, on its thread.
    const QList<CalendarMessageOutcome> outcomes =
        CalendarMailbox::apply(fetched.messages, m_ctx.db, m_ctx.session.userName,
                               account.settings.fromAddress(), m_ctx.clock.today());
    const bool undecided =
        std::any_of(outcomes.cbegin(), outcomes.cend(),
                    [](const CalendarMessageOutcome &outcome) { return outcome.undecided(); });
    bool showUndecided = false;
    // Undecided messages turn the summary into a question; otherwise a timer reading that found
    // nothing stays silent, while a reading by hand always reports.
    if (undecided)
        showUndecided = m_ctx.messenger.askYesNo(
            CalendarMailbox::summary(outcomes) + QLatin1String("\n\n")
                + tr("Open the invitations left for the desk to accept or discard them?"),
            titleVersion(), MessageIcon::Question);
    else if (byHand || !outcomes.isEmpty())
        m_ctx.messenger.message(CalendarMailbox::summary(outcomes), titleVersion(),
                                MessageIcon::Information);
    // Only Applied outcomes carry stored visit ids; Stale ones store nothing new.
    QList<qint64> announced;
    for (const CalendarMessageOutcome &outcome : outcomes) {
        if (outcome.kind == CalendarMessageOutcome::Kind::Applied)
            announced += outcome.intake.change.storedIds;
    }
    if (!announced.isEmpty())
        Q_EMIT visitsAnnounced(announced);
    if (showUndecided)
        Q_EMIT undecidedWanted();
    // If a marking from an earlier reading still runs, these outcomes are not marked this time and
    // stay unread for the next reading.
    auto client = std::make_shared<MailClient>(account.settings, account.password);
    // A failure leaves a handled message unread: read again, it changes nothing.
    if (!m_markJob->isRunning())
        m_markJob->start(
            client, [client, outcomes] { (void)CalendarMailbox::markHandled(*client, outcomes); },
            [] {});
    // Emitted after the announcement signals, without waiting for the marking.
    Q_EMIT finished();
}

} // namespace kest
