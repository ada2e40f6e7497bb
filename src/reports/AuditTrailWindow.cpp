/*
 * Shows the audit trail filtered by days, user, action and pass number, checks the trail's chain,
 * and turns the listed entries into a report. showEntries reads the whole trail each time, filters
 * it with filter(), which is built from the fields, and keeps the result in m_shown; both the grid
 * and openReport work from m_shown, so a report holds what the last listing produced and ignores
 * filters edited since. verify passes AuditTrail's check to describeCheck and picks the message
 * icon from whether the chain is intact. The window is deleted when closed, and openAuditTrail
 * lists the entries once before showing it.
 */
#include "reports/AuditTrailWindow.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "reports/ReportWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kest {

namespace {

// Every action an entry can name, in the order the trail declares them: up to the first
// number without a name, so an action appended to the trail is offered without a change here.
QStringList actionNames()
{
    QStringList names;
    // The loop stops at the first number with an empty name, so a gap in the numbering also ends
    // the list there.
    for (int action = int(AuditAction::Login); !auditActionName(AuditAction(action)).isEmpty();
         ++action)
        names << auditActionName(AuditAction(action));
    return names;
}

// An entry's time as the desk shows it: local date and time.
QString localTime(const AuditEntry &entry)
{
    // recordedAt is read as ISO text with milliseconds; text that does not parse is shown as
    // stored rather than left blank.
    const QDateTime at = QDateTime::fromString(entry.recordedAt, Qt::ISODateWithMs);
    if (!at.isValid())
        return entry.recordedAt;
    return at.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

QStringList cellsOf(const AuditEntry &entry)
{
    // The order matches the seven grid columns and is reused for the report rows, so changing it
    // changes both.
    return {QString::number(entry.seq),
            localTime(entry),
            entry.desk,
            entry.user,
            entry.action,
            entry.subject,
            entry.details};
}

} // namespace

AuditTrailWindow::AuditTrailWindow(DeskContext &ctx, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_from(makeDatePicker(this, QStringLiteral("dtpAuditFrom"), tr("The first day listed"),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("dtpAuditTo"), tr("The last day listed"),
                          ctx.clock.today()))
    , m_user(makeLineEdit(this, QStringLiteral("txtAuditUser"), 0, tr("Empty: every user")))
    , m_action(makeComboBox(this, QStringLiteral("cboAuditAction"), false))
    , m_passNumber(makeLineEdit(this, QStringLiteral("txtAuditPassNumber"), 0,
                                tr("Empty: entries of every pass and of none")))
    , m_grid(new QTableWidget(this))
    , m_count(new QLabel(this))
{
    // The object is destroyed when the window is closed, so a pointer kept from openAuditTrail is
    // not valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("AuditTrailWindow"));
    setWindowTitle(tr("Audit Trail"));
    // The first item's data is an empty string, which filter() passes on as the action for "every
    // action"; each other item's data is its own name.
    m_action->addItem(tr("(every action)"), QString());
    for (const QString &name : actionNames())
        m_action->addItem(name, name);
    // From the first entry's day to the last's (or today): nothing is hidden until a filter
    // is set.
    if (const auto all = AuditTrail(m_ctx.db).entries(); all.ok() && !all.value.isEmpty()) {
        // If the first entry listed is from before today, From moves back to its day; To moves
        // forward only when the last entry's day is after today. A failed read here is not
        // reported, and both pickers stay on today.
        const QDate first = localDayOf(all.value.first());
        if (first.isValid() && first < m_from->date())
            m_from->setDate(first);
        const QDate last = localDayOf(all.value.last());
        if (last.isValid() && last > m_to->date())
            m_to->setDate(last);
    }

    m_grid->setObjectName(QStringLiteral("grdAuditEntries"));
    m_grid->setColumnCount(7);
    m_grid->setHorizontalHeaderLabels({tr("No."), tr("Time"), tr("Desk"), tr("User"), tr("Action"),
                                       tr("Subject"), tr("Details")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_count->setObjectName(QStringLiteral("lblAuditCount"));

    auto *show = makeButton(this, QStringLiteral("cmdAuditShow"), tr("&Show"));
    auto *verifyButton = makeButton(this, QStringLiteral("cmdAuditVerify"), tr("&Verify"));
    auto *report = makeButton(this, QStringLiteral("cmdAuditReport"), tr("&Report..."));
    auto *close = makeButton(this, QStringLiteral("cmdAuditClose"), tr("&Close"));
    connect(show, &QPushButton::clicked, this, &AuditTrailWindow::showEntries);
    connect(verifyButton, &QPushButton::clicked, this, &AuditTrailWindow::verify);
    connect(report, &QPushButton::clicked, this, &AuditTrailWindow::openReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Enter in a text filter lists at once.
    connect(m_user, &QLineEdit::returnPressed, this, &AuditTrailWindow::showEntries);
    connect(m_passNumber, &QLineEdit::returnPressed, this, &AuditTrailWindow::showEntries);

    // Two rows of filters, each caption beside its field.
    const auto addField = [this](QHBoxLayout *row, const QString &caption, QWidget *field,
                                 int stretch) {
        QLabel *label = makeLabel(this, caption, field);
        // Four pixels over the caption's size hint keep the label from being squeezed when the row
        // is narrow.
        label->setMinimumWidth(label->sizeHint().width() + 4);
        row->addWidget(label);
        row->addWidget(field, stretch);
    };
    auto *days = new QHBoxLayout;
    addField(days, tr("&From"), m_from, 0);
    days->addSpacing(12);
    addField(days, tr("&To"), m_to, 0);
    days->addSpacing(12);
    addField(days, tr("&User"), m_user, 1);
    auto *what = new QHBoxLayout;
    addField(what, tr("&Action"), m_action, 1);
    what->addSpacing(12);
    addField(what, tr("&Pass No."), m_passNumber, 1);
    what->addWidget(show);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_count, 1);
    buttons->addWidget(verifyButton);
    buttons->addWidget(report);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(days);
    layout->addLayout(what);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // Tab follows the reading order of the filters and ends on Show.
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_user);
    setTabOrder(m_user, m_action);
    setTabOrder(m_action, m_passNumber);
    setTabOrder(m_passNumber, show);
    resize(900, 520);
}

AuditFilter AuditTrailWindow::filter() const
{
    // The text filters are passed as typed, without trimming.
    return AuditFilter{m_from->date(), m_to->date(), m_user->text(),
                       m_action->currentData().toString(), m_passNumber->text()};
}

void AuditTrailWindow::showEntries()
{
    const auto all = AuditTrail(m_ctx.db).entries();
    if (!all.ok()) {
        m_ctx.messenger.message(all.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    // m_shown is replaced only after a successful read, and the grid's row count follows it
    // exactly, so a grid row is also an index into m_shown.
    m_shown = filteredEntries(all.value, filter());
    m_grid->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const QStringList cells = cellsOf(m_shown.at(row));
        for (int column = 0; column < cells.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_grid->resizeColumnsToContents();
    // For example, twelve entries let through out of 340 in the trail reads "12 of 340 entries".
    m_count->setText(tr("%1 of %2 entries").arg(m_shown.size()).arg(all.value.size()));
}

void AuditTrailWindow::verify()
{
    const auto check = AuditTrail(m_ctx.db).verify();
    // A database failure is reported apart from the check's finding; a chain that is not intact
    // gives a warning rather than an error.
    if (!check.ok()) {
        m_ctx.messenger.message(check.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    m_ctx.messenger.message(describeCheck(check.value), titleVersion(),
                            check.value.intact() ? MessageIcon::Information : MessageIcon::Warning);
}

ReportWindow *AuditTrailWindow::openReport()
{
    // The report uses m_shown, not the current fields, so Show must have run with the wanted
    // filters first.
    if (m_shown.isEmpty()) {
        m_ctx.messenger.message(tr("No entries are listed."), titleVersion(),
                                MessageIcon::Information);
        return nullptr;
    }
    Report report;
    report.layout = ReportLayout::AuditTrail;
    const QDateTime madeAt = m_ctx.clock.now();
    // The note holds the time the report was made, as dd-MM-yyyy and HH:mm:ss from the desk clock.
    report.note = tr("Made %1 at %2")
                      .arg(madeAt.date().toString(QStringLiteral("dd-MM-yyyy")),
                           madeAt.time().toString(QStringLiteral("HH:mm:ss")));
    for (const AuditEntry &entry : std::as_const(m_shown))
        report.rows.append(cellsOf(entry));
    // As a child of this window, the report window is deleted with it; m_lastReport is a QPointer,
    // so it reads null once the report window is destroyed.
    auto *window = new ReportWindow(report, m_ctx.messenger, this);
    window->show();
    m_lastReport = window;
    return window;
}

AuditTrailWindow *openAuditTrail(DeskContext &ctx, QWidget *parent)
{
    auto *window = new AuditTrailWindow(ctx, parent);
    // The entries are listed before the window is shown, so it opens already filled.
    window->showEntries();
    window->show();
    return window;
}

} // namespace kest
