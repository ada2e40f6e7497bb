/*
 * Keeps the Host field's offer list in step with what is typed. Each time the field gains focus,
 * the filter reads all employees once into m_hosts. Each edit then narrows them into m_matching,
 * and their shown texts fill the string model the completer pops up unfiltered. Choosing an entry
 * looks its text up in m_matching, so m_matching and the model must always be refilled together,
 * as offer does.
 */
#include "visitors/HostField.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QStringListModel>

namespace kest {

HostField::HostField(DeskContext &ctx, QWidget *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_field(makeLineEdit(parent, QStringLiteral("txtHostFind"), 0,
                           tr("Type part of the employee's name, id or department")))
    , m_offered(new QStringListModel(this))
    , m_completer(new QCompleter(m_offered, this))
{
    m_field->setPlaceholderText(tr("name, id or department"));
    // The list is narrowed here, by every word typed, so the completer shows it as it is.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_field);
    m_completer->popup()->setObjectName(QStringLiteral("lstHostFind"));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, &HostField::offer);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &HostField::choose);
}

void HostField::clear()
{
    m_field->clear();
    m_offered->setStringList({});
    m_matching.clear();
}

bool HostField::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter is still called and its result returned, so the focus event is not swallowed
    // and the field still takes the focus.
    if (watched == m_field && event->type() == QEvent::FocusIn)
        readHosts();
    return QObject::eventFilter(watched, event);
}

void HostField::readHosts()
{
    const auto hosts = HostFinder(m_ctx.db).hosts();
    // On a read error m_hosts keeps the list from the previous read, so the field goes on offering
    // those employees.
    if (hosts.error.isValid()) {
        m_ctx.messenger.message(hosts.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    m_hosts = hosts.value;
}

void HostField::offer(const QString &typed)
{
    // At most kMostOffered (12) employees are kept, and the model shows exactly these, in the same
    // order.
    m_matching = HostFinder::matching(m_hosts, typed, kMostOffered);
    QStringList shown;
    for (const Host &host : m_matching)
        shown << host.shown();
    m_offered->setStringList(shown);
    // With nothing left to offer, a popup still open from an earlier keystroke would show an empty
    // list, so it is hidden.
    if (shown.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete();
}

void HostField::choose(const QString &shown)
{
    // The employee is found by its shown text. If two employees share it, the first in m_matching
    // wins; if none does, nothing is emitted and the typed text stays.
    for (const Host &host : m_matching) {
        if (host.shown() == shown) {
            m_field->setText(shown);
            Q_EMIT hostChosen(host.employee);
            return;
        }
    }
}

} // namespace kest
