/*
 * Gives the desk a search field and a list of the visits expected today. Entering the field
 * reloads today's visits and the hosts, typing narrows the list, and Up, Down and Enter in the
 * field move through the list and pick from it. Enter on text that looks like an invitation code
 * or a gate-pass code reads it as an invitation instead, then checks whether that visit may arrive
 * today. Either path emits the chosen visit as visitChosen. m_shown is rebuilt together with the
 * list rows, so a row number leads back to its visit.
 */
#include "visitors/ArrivalList.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "expected/ExpectedVisitStore.h"
#include "visitors/PassCode.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlError>

namespace kest {

ArrivalList::ArrivalList(DeskContext &ctx, QWidget *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_field(makeLineEdit(parent, QStringLiteral("txtExpectedFind"), 0,
                           tr("Type part of an expected visitor's name or company")))
    , m_list(new QListWidget(parent))
{
    m_field->setPlaceholderText(tr("expected today: name or company"));
    m_list->setObjectName(QStringLiteral("lstExpected"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is four field-heights tall.
    m_list->setFixedHeight(m_field->sizeHint().height() * 4);
    m_field->installEventFilter(this);
    // textEdited fires only on the user's own typing, so clear() and chooseByCode call narrow
    // themselves after clearing the field.
    connect(m_field, &QLineEdit::textEdited, this, &ArrivalList::narrow);
    connect(m_list, &QListWidget::itemActivated, this, &ArrivalList::chooseCurrent);
    connect(m_list, &QListWidget::itemClicked, this, &ArrivalList::chooseCurrent);
}

void ArrivalList::reload()
{
    const auto today = ExpectedVisitStore(m_ctx.db).expectedOn(m_ctx.clock.today());
    const auto hosts = HostFinder(m_ctx.db).hosts();
    // The visits' error is shown ahead of the hosts' error; on either one, the old m_today and
    // m_hosts stay in place.
    const QSqlError error = today.error.isValid() ? today.error : hosts.error;
    if (error.isValid()) {
        m_ctx.messenger.message(error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    m_today = today.value;
    m_hosts = hosts.value;
    narrow();
}

void ArrivalList::clear()
{
    m_field->clear();
    reload();
}

QString ArrivalList::hostName(const QString &employeeId) const
{
    for (const Host &host : m_hosts) {
        // Ids are compared ignoring case. The first name and last name are joined and trimmed, so
        // a missing last name leaves no trailing blank. An id with no matching host is shown as it
        // is.
        if (host.employee.id.compare(employeeId, Qt::CaseInsensitive) == 0)
            return QStringList{host.employee.firstName, host.employee.lastName}
                .join(QLatin1Char(' '))
                .trimmed();
    }
    return employeeId;
}

void ArrivalList::narrow()
{
    m_shown.clear();
    m_list->clear();
    for (const ExpectedVisit &visit : std::as_const(m_today)) {
        if (!expectedVisitMatches(visit, m_field->text()))
            continue;
        m_shown << visit;
        // simplified folds the double blank left by an empty middle name: "Ann", "", "Lee" gives
        // "Ann Lee".
        const QString name = QStringList{visit.firstName, visit.middleName, visit.lastName}
                                 .join(QLatin1Char(' '))
                                 .simplified();
        // The time prefix appears only when `from` is valid, for example "09:00-10:30 ".
        const QString when = visit.from.isValid()
            ? QStringLiteral("%1-%2 ").arg(visit.from.toString(QStringLiteral("HH:mm")),
                                           visit.until.toString(QStringLiteral("HH:mm")))
            : QString();
        m_list->addItem(
            tr("%1%2, %3, to see %4").arg(when, name, visit.company, hostName(visit.employeeId)));
    }
    // The first row is preselected, so Enter picks it without any arrow key.
    if (!m_shown.isEmpty())
        m_list->setCurrentRow(0);
}

void ArrivalList::chooseCurrent()
{
    const int row = m_list->currentRow();
    // currentRow is -1 when no row is selected; that and any row outside m_shown are ignored.
    if (row < 0 || row >= m_shown.size())
        return;
    Q_EMIT visitChosen(m_shown.at(row));
}

void ArrivalList::chooseByCode(const QString &code)
{
    const auto key = PassCode::ofDatabase(m_ctx.db);
    if (key.error.isValid()) {
        m_ctx.messenger.message(key.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    // The next scan starts on an empty field.
    m_field->clear();
    narrow();
    const QDate today = m_ctx.clock.today();
    const InvitationCode::Reading reading = key.value.invitationCode().read(code);
    // When the code cannot be read, the reading's own refusal text is what the message shows.
    QString refusal = reading.refusal;
    if (reading.ok()) {
        const auto visit = ExpectedVisitStore(m_ctx.db).visit(*reading.visitId);
        if (visit.error.isValid()) {
            m_ctx.messenger.message(visit.error.text(), titleApp(), MessageIcon::Critical);
            return;
        }
        const std::optional<ArrivalRefusal> refused =
            arrivalRefusal(visit.value, reading.day, today);
        if (!refused) {
            Q_EMIT visitChosen(*visit.value);
            return;
        }
        switch (*refused) {
        case ArrivalRefusal::Unknown:
            refusal =
                tr("No visit is announced under this invitation (visit %1).").arg(*reading.visitId);
            break;
        case ArrivalRefusal::Cancelled:
            refusal = tr("This visit was cancelled (visit %1).").arg(*reading.visitId);
            break;
        case ArrivalRefusal::Arrived:
            refusal = tr("This visitor was welcomed already, with gate pass %1.")
                          .arg(visit.value->gatePassNumber);
            break;
        case ArrivalRefusal::NotToday:
            refusal =
                tr("This invitation is for %1, not for today.")
                    .arg(formatDate(visit.value->date != today ? visit.value->date : reading.day,
                                    DateForm::DayMonthYearHyphen));
            break;
        }
    }
    m_ctx.messenger.message(refusal, titleVersion(), MessageIcon::Warning);
}

bool ArrivalList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        reload();
        // Returning false lets the field still take the focus.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int rows = m_list->count();
    switch (key->key()) {
    case Qt::Key_Down:
        if (rows > 0)
            m_list->setCurrentRow(std::min(m_list->currentRow() + 1, rows - 1));
        // Up and Down are consumed even when the list is empty, so they never reach the field.
        return true;
    case Qt::Key_Up:
        if (rows > 0)
            m_list->setCurrentRow(std::max(m_list->currentRow() - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A gate pass code scanned here by mistake is refused as no invitation.
        if (InvitationCode::looksLikeCode(m_field->text())
            || PassCode::looksLikeCode(m_field->text()))
            chooseByCode(m_field->text());
        else
            chooseCurrent();
        return true;
    default:
        return false;
    }
}

} // namespace kest
