/*
 * Lets the desk settle, one at a time, the calendar messages the automatic reading left undecided.
 * reload signs on and fetches the mailbox in m_readJob. It keeps the messages
 * CalendarMailbox::undecided still lists and shows them in m_left and the grid, index for index,
 * so a row number picks its outcome. Accepting with the host picked in m_hostField (kept in
 * m_hostId), or discarding, calls CalendarMailbox. On success, settle drops the row and queues its
 * uid in m_toMark, and markNextRead marks the queued messages read one after another in m_markJob.
 */
#include "calendar/UndecidedInvitationsWindow.h"

#include "calendar/ReadInvitationsCommand.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/SingleWindow.h"
#include "desk/Titles.h"
#include "expected/ExpectedVisitFile.h"
#include "mail/MailJob.h"
#include "mail/MailPassword.h"
#include "visitors/HostField.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace kest {

namespace {

// How many days of a repeated meeting the list names before it only counts the rest.
constexpr int kDaysListed = 3;

// dd-MM-yyyy, with "HH:mm-HH:mm" appended only when a start time exists, e.g. "<date>
// 09:00-10:30".
QString dayText(const CalendarDay &day)
{
    const QString date = day.date.toString(QStringLiteral("dd-MM-yyyy"));
    if (!day.from.isValid())
        return date;
    return QStringLiteral("%1 %2-%3")
        .arg(date, day.from.toString(QStringLiteral("HH:mm")),
             day.until.toString(QStringLiteral("HH:mm")));
}

QString daysText(const CalendarInvitation &invitation)
{
    // A cancellation lists no days and shows only as cancelled.
    if (invitation.method == CalendarMethod::Cancel)
        return UndecidedInvitationsWindow::tr("cancelled");
    QStringList days;
    // At most kDaysListed days are named and the rest counted: five days list the first three,
    // then "and 2 more".
    for (qsizetype i = 0; i < invitation.days.size() && i < kDaysListed; ++i)
        days << dayText(invitation.days.at(i));
    if (invitation.days.size() > kDaysListed)
        days << UndecidedInvitationsWindow::tr("and %1 more")
                    .arg(invitation.days.size() - kDaysListed);
    return days.join(QStringLiteral(", "));
}

QString visitorsText(const QList<CalendarAttendee> &visitors)
{
    QStringList named;
    // A nameless attendee shows by address alone, otherwise as "Name <address>" with the name
    // trimmed.
    for (const CalendarAttendee &visitor : visitors)
        named << (visitor.name.isEmpty()
                      ? visitor.email
                      : QStringLiteral("%1 <%2>").arg(visitor.name.trimmed(), visitor.email));
    return named.join(QStringLiteral(", "));
}

} // namespace

UndecidedInvitationsWindow::UndecidedInvitationsWindow(DeskContext &ctx, MailPassword &password,
                                                       QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_password(password)
    , m_readJob(new MailJob(this))
    , m_markJob(new MailJob(this))
    , m_grid(new QTableWidget(this))
    , m_status(new QLabel(this))
    , m_hostField(new HostField(ctx, this))
    , m_accept(makeButton(this, QStringLiteral("cmdUndecidedAccept"), tr("&Accept")))
    , m_discard(makeButton(this, QStringLiteral("cmdUndecidedDiscard"), tr("&Discard")))
    , m_readAgain(makeButton(this, QStringLiteral("cmdUndecidedReadAgain"), tr("&Read Again")))
    , m_close(makeButton(this, QStringLiteral("cmdUndecidedClose"), tr("&Close")))
{
    setObjectName(QStringLiteral("frmUndecidedInvitations"));
    setWindowTitle(tr("Undecided Invitations"));
    // reload passes this to VisitorNotice::signOn; the prompt goes through the messenger.
    askPassword = [this](const QString &userName) {
        return m_ctx.messenger.askPassword(
            tr("Password of the mail account %1 (kept until kest closes):").arg(userName),
            titleVersion());
    };
    m_grid->setObjectName(QStringLiteral("grdUndecidedInvitations"));
    m_grid->setColumnCount(6);
    m_grid->setHorizontalHeaderLabels({tr("Sender"), tr("Organizer"), tr("Subject"), tr("Date"),
                                       tr("Visitors"), tr("Why it was not taken")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false); // Tab leaves the list for the Host field
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_status->setObjectName(QStringLiteral("lblUndecidedStatus"));

    auto *hostRow = new QHBoxLayout;
    hostRow->addWidget(makeLabel(this, tr("&Host"), m_hostField->field()));
    hostRow->addWidget(m_hostField->field(), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addWidget(m_discard);
    buttons->addWidget(m_readAgain);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_grid, 1);
    layout->addLayout(hostRow);
    layout->addLayout(buttons);
    resize(980, 480);

    connect(m_grid, &QTableWidget::itemSelectionChanged, this,
            &UndecidedInvitationsWindow::showChosen);
    // m_hostId holds only a host picked from the field's choices; typing over clears it, so Accept
    // never pairs new text with an old id.
    connect(m_hostField, &HostField::hostChosen, this,
            [this](const Employee &host) { m_hostId = host.id; });
    // A host typed over is no longer the one chosen.
    connect(m_hostField->field(), &QLineEdit::textEdited, this, [this] { m_hostId.clear(); });
    connect(m_accept, &QPushButton::clicked, this, &UndecidedInvitationsWindow::acceptChosen);
    connect(m_discard, &QPushButton::clicked, this, &UndecidedInvitationsWindow::discardChosen);
    connect(m_readAgain, &QPushButton::clicked, this, &UndecidedInvitationsWindow::reload);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Nothing is chosen yet, so Accept and Discard start disabled.
    showChosen();
}

UndecidedInvitationsWindow::~UndecidedInvitationsWindow() = default;

bool UndecidedInvitationsWindow::isReading() const { return m_readJob->isRunning(); }

void UndecidedInvitationsWindow::reload()
{
    // A reload while reading is ignored; Read Again is also disabled until the reading ends.
    if (isReading())
        return;
    // m_account is replaced on each reload and later used by Accept and by the marking; a failed
    // sign-on leaves it empty, which stops markNextRead from starting.
    m_account = VisitorNotice::signOn(m_ctx.settings, m_password, askPassword);
    if (!m_account) {
        m_status->setText(tr("The mailbox has not been read."));
        m_ctx.messenger.message(tr("Please Check Your Connection!"), titleVersion(),
                                MessageIcon::Information);
        // listRead is emitted on every path, failed or not, so whoever waits for the list is
        // always told.
        Q_EMIT listRead();
        return;
    }
    m_status->setText(tr("Reading the mailbox..."));
    m_readAgain->setEnabled(false);
    const int days = ReadInvitationsCommand::daysAhead(m_ctx.settings);
    auto client = std::make_shared<MailClient>(m_account->settings, m_account->password);
    auto fetched = std::make_shared<CalendarMailbox::Fetched>();
    const QDate today = m_ctx.clock.today();
    m_readJob->start(
        client,
        [client, fetched, today, days] {
            *fetched = CalendarMailbox::fetch(*client, QTimeZone::systemTimeZone(), today, days);
        },
        [this, fetched] {
            m_readAgain->setEnabled(true);
            if (fetched->failure) {
                m_status->setText(tr("The mailbox has not been read."));
                m_ctx.messenger.message(
                    tr("The mailbox could not be read: %1").arg(fetched->failure->description),
                    titleVersion(), MessageIcon::Information);
                Q_EMIT listRead();
                return;
            }
            // Messages decided here but not yet marked read stay off the list.
            QList<CalendarMessage> messages;
            for (const CalendarMessage &message : fetched->messages) {
                if (!m_toMark.contains(message.uid))
                    messages << message;
            }
            // The database decides which remaining messages are still undecided; the result
            // replaces m_left entirely and the grid is rebuilt from it.
            const auto left =
                CalendarMailbox::undecided(messages, m_ctx.db, m_account->settings.fromAddress());
            if (left.failed()) {
                m_status->setText(tr("The mailbox has not been read."));
                m_ctx.messenger.message(left.error.text(), titleApp(), MessageIcon::Critical);
                Q_EMIT listRead();
                return;
            }
            m_left = left.value;
            showList();
            Q_EMIT listRead();
        });
}

void UndecidedInvitationsWindow::showList()
{
    // Signals are blocked while rows are rebuilt, so showChosen does not run against a grid out of
    // step with m_left; it runs once at the end.
    const QSignalBlocker quiet(m_grid);
    m_grid->clearSelection();
    m_grid->setRowCount(int(m_left.size()));
    for (int row = 0; row < m_left.size(); ++row) {
        const CalendarMessageOutcome &outcome = m_left.at(row);
        const CalendarInvitation &invitation = *outcome.message.reading.invitation;
        const QStringList cells = {outcome.message.sender,
                                   invitation.organizer,
                                   invitation.summary.isEmpty() ? outcome.message.subject
                                                                : invitation.summary,
                                   daysText(invitation),
                                   visitorsText(outcome.visitors),
                                   CalendarMailbox::whyUndecided(outcome)};
        for (int column = 0; column < cells.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_grid->resizeColumnsToContents();
    m_status->setText(m_left.isEmpty()
                          ? tr("No invitation is left for the desk.")
                          : tr("Invitations left for the desk: %1. Choose one and its host, then "
                               "Accept, or Discard it.")
                                .arg(m_left.size()));
    // Row 0 becomes current without being selected (NoUpdate): the keyboard starts there, but
    // Accept and Discard stay disabled until a row is really selected.
    if (!m_left.isEmpty() && m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    showChosen();
}

int UndecidedInvitationsWindow::chosenRow() const
{
    const int row = m_grid->currentRow();
    // A row counts only with a selection and a current row inside m_left; a current cell without
    // selection, as showList leaves it, gives -1.
    if (m_grid->selectedItems().isEmpty() || row < 0 || row >= m_left.size())
        return -1;
    return row;
}

void UndecidedInvitationsWindow::showChosen()
{
    const bool chosen = chosenRow() >= 0;
    m_accept->setEnabled(chosen);
    m_discard->setEnabled(chosen);
}

void UndecidedInvitationsWindow::acceptChosen()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    const CalendarMessageOutcome &chosen = m_left.at(row);
    const bool cancellation = chosen.message.reading.invitation->method == CalendarMethod::Cancel;
    // A cancellation needs no host: the organizer's meeting is cancelled.
    if (!cancellation && m_hostId.isEmpty()) {
        m_ctx.messenger.message(tr("Choose the host of the visitors first."), titleVersion(),
                                MessageIcon::Information);
        m_hostField->field()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The from address comes from the last sign-on, or is empty without one. accepted is a copy,
    // so it stays valid after settle removes the chosen entry from m_left.
    const CalendarMessageOutcome accepted = CalendarMailbox::accept(
        chosen.message, m_hostId, m_ctx.db, m_ctx.session.userName,
        m_account ? m_account->settings.fromAddress() : QString(), m_ctx.clock.today());
    using Kind = CalendarMessageOutcome::Kind;
    // Refused and Failed keep the row listed and the message unread, so the desk can pick another
    // host or retry; the reason is empty when the intake names no refusal.
    if (accepted.kind == Kind::Refused) {
        const QString reason = accepted.intake.refusal
            ? ExpectedVisitFile::reasonFor(*accepted.intake.refusal)
            : QString();
        m_ctx.messenger.message(tr("The invitation is not taken: the visitor %1 cannot be "
                                   "announced (%2). It stays in the mailbox.")
                                    .arg(accepted.intake.attendee, reason),
                                titleVersion(), MessageIcon::Information);
        return;
    }
    if (accepted.kind == Kind::Failed) {
        m_ctx.messenger.message(accepted.error, titleApp(), MessageIcon::Critical);
        return;
    }
    // Applied and Stale both reach here and settle the row.
    const CalendarEventChange &change = accepted.intake.change;
    settle(row);
    m_status->setText(tr("Accepted. Visits stored: %1, changed: %2, cancelled: %3.")
                          .arg(change.stored)
                          .arg(change.changed)
                          .arg(change.cancelled));
    // Host text and id are cleared so the next invitation needs its own host.
    m_hostField->clear();
    m_hostId.clear();
    if (!change.storedIds.isEmpty())
        Q_EMIT visitsAnnounced(change.storedIds);
}

void UndecidedInvitationsWindow::discardChosen()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    const CalendarMessage message = m_left.at(row).message;
    if (!m_ctx.messenger.askYesNo(tr("Discard the invitation \"%1\" from %2? Nothing is stored, "
                                     "and the message is marked read.")
                                      .arg(message.subject, message.sender),
                                  titleVersion(), MessageIcon::Question))
        return;
    // A failed audit keeps the row listed and the message unread.
    if (const DbStatus discarded =
            CalendarMailbox::discard(message, m_ctx.db, m_ctx.session.userName);
        !discarded.ok()) {
        m_ctx.messenger.message(discarded.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    settle(row);
    m_status->setText(tr("Discarded."));
}

void UndecidedInvitationsWindow::settle(int row)
{
    // The uid is queued before the row goes, so a reading that completes meanwhile keeps the
    // message off the list; m_left and the grid lose the same index, staying aligned.
    m_toMark << m_left.at(row).message.uid;
    m_left.removeAt(row);
    {
        const QSignalBlocker quiet(m_grid);
        m_grid->removeRow(row);
        m_grid->clearSelection();
    }
    // No row is selected after the removal, so both buttons are disabled again.
    showChosen();
    markNextRead();
}

void UndecidedInvitationsWindow::markNextRead()
{
    // Marks run one at a time and need an account; otherwise nothing starts and the queue waits.
    if (m_markJob->isRunning() || m_toMark.isEmpty() || !m_account)
        return;
    const qint64 uid = m_toMark.constFirst();
    auto client = std::make_shared<MailClient>(m_account->settings, m_account->password);
    auto failure = std::make_shared<std::optional<MailFailure>>();
    m_markJob->start(
        client, [client, uid, failure] { *failure = client->markSeen(uid); },
        [this, uid, failure] {
            // The uid leaves the queue whether marking worked or not, then the chain moves on to
            // the next queued uid until none is left.
            m_toMark.removeOne(uid);
            // Still unread, it is listed again when the mailbox is read again.
            if (*failure)
                m_ctx.messenger.message(
                    tr("The message could not be marked read: %1").arg((*failure)->description),
                    titleVersion(), MessageIcon::Information);
            markNextRead();
        });
}

UndecidedInvitationsWindow *openUndecidedInvitations(DeskContext &ctx, MailPassword &password,
                                                     QWidget *parent)
{
    // The window is built by a lambda handed to showSingleWindow, with the same parent given to
    // both.
    return showSingleWindow<UndecidedInvitationsWindow>(
        parent, [&] { return new UndecidedInvitationsWindow(ctx, password, parent); });
}

} // namespace kest
