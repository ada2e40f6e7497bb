/*
 * Shows the visits expected from today up to a chosen day in a read-only grid, and edits them
 * through the fields below it. The grid rows and m_visits share one order, so a grid row number
 * picks its visit. readVisits rebuilds both together from ExpectedVisitStore and then refreshes
 * the fields through showChosen. Add, Change and Cancel write through the store, read the list
 * again and select the visit once more. Imports go from a chosen file through ExpectedVisitFile
 * into announceAll, and new visit numbers leave through visitsAnnounced.
 */
#include "expected/ExpectedVisitsWindow.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/SingleWindow.h"
#include "desk/Titles.h"
#include "expected/ExpectedVisitFile.h"
#include "expected/ExpectedVisitStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kest {

namespace {

// How many of a file's bad lines the message lists before it only counts the rest.
constexpr int kProblemsListed = 20;

// An invalid date, such as the date of a default ExpectedVisit, gives an empty cell rather than
// text.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// A visit without a start time has no time window and shows an empty cell. With a start time, both
// ends show as HH:mm, so 09:00 and 10:00 give "09:00-10:00". Only from is checked; until is
// formatted as it is.
QString windowText(const ExpectedVisit &visit)
{
    if (!visit.from.isValid())
        return {};
    return QStringLiteral("%1-%2").arg(visit.from.toString(QStringLiteral("HH:mm")),
                                       visit.until.toString(QStringLiteral("HH:mm")));
}

// Gives the translated label for the State column. A state outside the four cases falls through to
// an empty text.
QString stateText(const ExpectedVisit &visit)
{
    switch (visit.state) {
    case ExpectedState::Expected:
        return ExpectedVisitsWindow::tr("expected");
    case ExpectedState::Arrived:
        return ExpectedVisitsWindow::tr("arrived");
    case ExpectedState::Cancelled:
        return ExpectedVisitsWindow::tr("cancelled");
    case ExpectedState::NoShow:
        return ExpectedVisitsWindow::tr("no-show");
    }
    return {};
}

// Time fields show hours and minutes only, the same HH:mm form as the grid's Time column.
QTimeEdit *makeTimeEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

} // namespace

// Builds and wires the widgets but reads no list, so the grid stays empty until reload runs or the
// Show-up-to date changes. m_showUntil starts at today plus kDaysAhead days.
ExpectedVisitsWindow::ExpectedVisitsWindow(DeskContext &ctx, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_grid(new QTableWidget(this))
    , m_showUntil(makeDatePicker(this, QStringLiteral("dtpExpectedShowUntil"), QString(),
                                 ctx.clock.today().addDays(kDaysAhead)))
    , m_firstName(makeLineEdit(this, QStringLiteral("txtExpectedFirstName"), expectedLimits::kName))
    , m_middleName(
          makeLineEdit(this, QStringLiteral("txtExpectedMiddleName"), expectedLimits::kName))
    , m_lastName(makeLineEdit(this, QStringLiteral("txtExpectedLastName"), expectedLimits::kName))
    , m_company(makeLineEdit(this, QStringLiteral("txtExpectedCompany"), expectedLimits::kCompany))
    , m_telephone(
          makeLineEdit(this, QStringLiteral("txtExpectedTelephone"), expectedLimits::kTelephone))
    , m_email(makeLineEdit(this, QStringLiteral("txtExpectedEmail")))
    , m_host(makeComboBox(this, QStringLiteral("cboExpectedHost"), false))
    , m_purpose(makeComboBox(this, QStringLiteral("cboExpectedPurpose"), false))
    , m_date(makeDatePicker(this, QStringLiteral("dtpExpectedDate"), QString(), ctx.clock.today()))
    , m_hasTime(new QCheckBox(tr("&Between"), this))
    , m_from(makeTimeEdit(this, QStringLiteral("tmeExpectedFrom")))
    , m_until(makeTimeEdit(this, QStringLiteral("tmeExpectedUntil")))
    , m_items(makeLineEdit(this, QStringLiteral("txtExpectedItems"), expectedLimits::kText))
    , m_note(makeLineEdit(this, QStringLiteral("txtExpectedNote"), expectedLimits::kText))
    , m_address(makeLineEdit(this, QStringLiteral("txtExpectedAddress"), expectedLimits::kAddress))
    , m_add(makeButton(this, QStringLiteral("cmdExpectedAdd"), tr("&Add")))
    , m_change(makeButton(this, QStringLiteral("cmdExpectedChange"), tr("C&hange")))
    , m_cancel(makeButton(this, QStringLiteral("cmdExpectedCancel"), tr("Cancel &Visit")))
    , m_import(makeButton(this, QStringLiteral("cmdExpectedImport"), tr("&Import File...")))
    , m_close(makeButton(this, QStringLiteral("cmdExpectedClose"), tr("&Close")))
{
    setObjectName(QStringLiteral("frmExpectedVisits"));
    setWindowTitle(tr("Expected Visitors"));
    m_grid->setObjectName(QStringLiteral("grdExpectedVisits"));
    // These nine columns match the nine cells that readVisits puts in each row, so a new column
    // has to be added in both places.
    m_grid->setColumnCount(9);
    m_grid->setHorizontalHeaderLabels({tr("Date"), tr("Time"), tr("First name"), tr("Last name"),
                                       tr("Company"), tr("Host"), tr("State"), tr("Pass"),
                                       tr("Announced by")});
    // Rows cannot be edited in the grid; changes go only through the fields below. Single
    // whole-row selection lets currentRow stand for exactly one visit.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_purpose->addItems(expectedPurposes());
    m_hasTime->setObjectName(QStringLiteral("chkExpectedTime"));
    // The default window is 09:00 to 10:00. Both time fields stay disabled until the Between box
    // is ticked, through the toggled connections below.
    m_from->setTime(QTime(9, 0));
    m_until->setTime(QTime(10, 0));
    m_from->setEnabled(false);
    m_until->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(makeLabel(this, tr("&Show up to"), m_showUntil));
    top->addWidget(m_showUntil);
    top->addStretch(1);

    auto *fields = new QGridLayout;
    int row = 0;
    // Places a label and its field side by side in the current row. row is captured by reference,
    // so each ++row moves the following pairs down. Labels sit in columns 0, 2 and 4 with their
    // fields to the right, giving six grid columns.
    const auto pair = [&](const QString &caption, QWidget *field, int column) {
        fields->addWidget(makeLabel(this, caption, field), row, column);
        fields->addWidget(field, row, column + 1);
    };
    pair(tr("&First name"), m_firstName, 0);
    pair(tr("&Middle name"), m_middleName, 2);
    pair(tr("&Last name"), m_lastName, 4);
    ++row;
    pair(tr("C&ompany"), m_company, 0);
    pair(tr("&Tel No."), m_telephone, 2);
    pair(tr("&E-Mail"), m_email, 4);
    ++row;
    pair(tr("Ho&st"), m_host, 0);
    pair(tr("&Purpose"), m_purpose, 2);
    pair(tr("&Date"), m_date, 4);
    ++row;
    // The time row breaks the label-field pattern: the checkbox serves as the label of m_from, and
    // "and" labels m_until.
    fields->addWidget(m_hasTime, row, 0);
    fields->addWidget(m_from, row, 1);
    fields->addWidget(makeLabel(this, tr("a&nd"), m_until), row, 2);
    fields->addWidget(m_until, row, 3);
    ++row;
    pair(tr("&Items"), m_items, 0);
    pair(tr("N&ote"), m_note, 2);
    pair(tr("Add&ress"), m_address, 4);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_change);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(980, 600);

    // A new selection refills the fields, and moving the Show-up-to date reads the list again at
    // once.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &ExpectedVisitsWindow::showChosen);
    connect(m_showUntil, &QDateEdit::dateChanged, this, &ExpectedVisitsWindow::readVisits);
    // Only the checkbox enables the two time fields, whether it is ticked by hand or by
    // showChosen.
    connect(m_hasTime, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_hasTime, &QCheckBox::toggled, m_until, &QWidget::setEnabled);
    connect(m_add, &QPushButton::clicked, this, &ExpectedVisitsWindow::announceVisit);
    connect(m_change, &QPushButton::clicked, this, &ExpectedVisitsWindow::changeVisit);
    connect(m_cancel, &QPushButton::clicked, this, &ExpectedVisitsWindow::cancelVisit);
    connect(m_import, &QPushButton::clicked, this, &ExpectedVisitsWindow::askAndImport);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

// An invalid QSqlError stands for success, so callers return early on true and go on only when
// nothing failed.
bool ExpectedVisitsWindow::failed(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    m_ctx.messenger.message(error.text(), titleApp(), MessageIcon::Critical);
    return true;
}

// An empty optional means the store accepted the visit. A present ExpectedCheck is turned into
// text by ExpectedVisitFile::reasonFor, the same wording the import messages use.
bool ExpectedVisitsWindow::refused(const std::optional<ExpectedCheck> &check)
{
    if (!check)
        return false;
    m_ctx.messenger.message(
        tr("The visit is not stored: %1.").arg(ExpectedVisitFile::reasonFor(*check)),
        titleVersion(), MessageIcon::Information);
    return true;
}

// Ids are matched without regard to case. A host with first name "Ann" and an empty last name
// gives "Ann" after trimming. An id that is not among the hosts read by reload is shown as it
// stands.
QString ExpectedVisitsWindow::hostName(const QString &employeeId) const
{
    for (const Employee &host : m_hosts) {
        if (host.id.compare(employeeId, Qt::CaseInsensitive) == 0)
            return QStringList{host.firstName, host.lastName}.join(QLatin1Char(' ')).trimmed();
    }
    return employeeId;
}

// markNoShows runs first, so past visits that are still expected are already marked when the list
// is read. Any database error stops the reload and leaves the previous hosts and visits in place.
void ExpectedVisitsWindow::reload()
{
    const ExpectedVisitStore store(m_ctx.db, m_ctx.session.userName);
    if (failed(store.markNoShows(m_ctx.clock.today()).error))
        return;
    const auto hosts = store.hosts();
    if (failed(hosts.error))
        return;
    m_hosts = hosts.value;
    m_host->clear();
    // Each item shows "name (id, department)". simplified() closes the gap left by an empty middle
    // name, so "Ann  Lee" becomes "Ann Lee". The host id is kept as item data, which readFields
    // and showChosen use to map between the combo and a visit's employeeId.
    for (const Employee &host : m_hosts) {
        const QString name = QStringList{host.firstName, host.middleName, host.lastName}
                                 .join(QLatin1Char(' '))
                                 .simplified();
        m_host->addItem(QStringLiteral("%1 (%2, %3)").arg(name, host.id, host.departmentCode),
                        host.id);
    }
    readVisits();
}

// Lists the visits from today to the Show-up-to date. The store is built without a user because it
// only reads.
void ExpectedVisitsWindow::readVisits()
{
    const auto listed =
        ExpectedVisitStore(m_ctx.db).visitsBetween(m_ctx.clock.today(), m_showUntil->date());
    if (failed(listed.error))
        return;
    m_visits = listed.value;
    // The grid's signals are blocked while it is rebuilt, so showChosen does not run on
    // half-filled rows. It is called once at the end instead.
    const QSignalBlocker quiet(m_grid);
    // With the selection cleared, the closing showChosen sees nothing chosen, so it resets the
    // fields and disables Change and Cancel. Callers that want a visit shown call select
    // afterwards.
    m_grid->clearSelection();
    m_grid->setRowCount(int(m_visits.size()));
    for (int row = 0; row < m_visits.size(); ++row) {
        const ExpectedVisit &visit = m_visits.at(row);
        // Cells follow the header order. A gate pass number of zero or less means no pass and
        // leaves the Pass cell empty.
        const QStringList cells = {
            dateText(visit.date),
            windowText(visit),
            visit.firstName,
            visit.lastName,
            visit.company,
            hostName(visit.employeeId),
            stateText(visit),
            visit.gatePassNumber > 0 ? QString::number(visit.gatePassNumber) : QString(),
            visit.announcedBy};
        for (int column = 0; column < cells.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_grid->resizeColumnsToContents();
    showChosen();
}

// A visit counts as chosen only when something is selected and the current row lies inside
// m_visits. Otherwise a default ExpectedVisit clears every field.
void ExpectedVisitsWindow::showChosen()
{
    const int row = m_grid->currentRow();
    const bool chosen = !m_grid->selectedItems().isEmpty() && row >= 0 && row < m_visits.size();
    const ExpectedVisit visit = chosen ? m_visits.at(row) : ExpectedVisit();
    // Only a visit still expected can be changed or cancelled.
    const bool open = chosen && visit.state == ExpectedState::Expected;
    m_change->setEnabled(open);
    m_cancel->setEnabled(open);
    m_firstName->setText(visit.firstName);
    m_middleName->setText(visit.middleName);
    m_lastName->setText(visit.lastName);
    m_company->setText(visit.company);
    m_telephone->setText(visit.telephone);
    m_email->setText(visit.email);
    const int host = m_host->findData(visit.employeeId);
    // With a visit chosen, an employeeId missing from the host list gives -1 and leaves the combo
    // with no current item. With none chosen, the first host is preset, or -1 when there are no
    // hosts.
    m_host->setCurrentIndex(chosen ? host : (m_host->count() > 0 ? 0 : -1));
    // A purpose that is not in the list falls back to the first purpose instead of -1.
    m_purpose->setCurrentIndex(chosen ? std::max(0, m_purpose->findText(visit.purpose)) : 0);
    // An empty form proposes today's date.
    m_date->setDate(chosen ? visit.date : m_ctx.clock.today());
    // The box is ticked when the visit has a start time, and through the toggled connections this
    // enables or disables the time fields. Without a start time, the time fields keep their last
    // values.
    m_hasTime->setChecked(visit.from.isValid());
    if (visit.from.isValid()) {
        m_from->setTime(visit.from);
        m_until->setTime(visit.until);
    }
    m_items->setText(visit.items);
    m_note->setText(visit.note);
    m_address->setText(visit.address);
}

// Selecting the row fires itemSelectionChanged, so showChosen fills the fields. An id that is not
// in the list selects nothing, and the fields stay as readVisits left them.
void ExpectedVisitsWindow::select(qint64 id)
{
    for (int row = 0; row < m_visits.size(); ++row) {
        if (m_visits.at(row).id == id) {
            m_grid->selectRow(row);
            return;
        }
    }
}

// Collects the fields into a visit with no id. The times stay invalid unless Between is ticked,
// which is how windowText tells a visit without a window. The host is the combo's item data, which
// is an empty text when no host is current.
std::optional<ExpectedVisit> ExpectedVisitsWindow::readFields() const
{
    ExpectedVisit visit;
    visit.firstName = m_firstName->text();
    visit.middleName = m_middleName->text();
    visit.lastName = m_lastName->text();
    visit.company = m_company->text();
    visit.telephone = m_telephone->text();
    visit.email = m_email->text();
    visit.employeeId = m_host->currentData().toString();
    visit.purpose = m_purpose->currentText();
    visit.date = m_date->date();
    if (m_hasTime->isChecked()) {
        visit.from = m_from->time();
        visit.until = m_until->time();
    }
    visit.items = m_items->text();
    visit.note = m_note->text();
    visit.address = m_address->text();
    return visit;
}

// The store checks the visit against today's date and stores it, and a refusal is reported before
// any database error. added.value is the new visit's number, used to select the visit again and to
// emit it as a one-element list.
void ExpectedVisitsWindow::announceVisit()
{
    const std::optional<ExpectedVisit> visit = readFields();
    if (!visit)
        return;
    const auto added =
        ExpectedVisitStore(m_ctx.db, m_ctx.session.userName).announce(*visit, m_ctx.clock.today());
    if (refused(added.refusal) || failed(added.error))
        return;
    readVisits();
    select(added.value);
    Q_EMIT visitsAnnounced({added.value});
}

// The id comes from the listed visit at the current row, not from the fields, so editing the
// fields cannot point the change at another visit.
void ExpectedVisitsWindow::changeVisit()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_visits.size())
        return;
    std::optional<ExpectedVisit> visit = readFields();
    if (!visit)
        return;
    visit->id = m_visits.at(row).id;
    const auto changed =
        ExpectedVisitStore(m_ctx.db, m_ctx.session.userName).change(*visit, m_ctx.clock.today());
    if (refused(changed.refusal) || failed(changed.error))
        return;
    // A false value with neither refusal nor error means nothing was changed because the visit is
    // no longer expected. The list is read again in either case, so the current state shows.
    if (!changed.value)
        m_ctx.messenger.message(tr("The visit is no longer expected: it was not changed."),
                                titleVersion(), MessageIcon::Information);
    readVisits();
    select(visit->id);
}

// The visit is copied rather than referenced because readVisits replaces m_visits before select
// uses the id. Nothing happens unless the desk answers yes.
void ExpectedVisitsWindow::cancelVisit()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_visits.size())
        return;
    const ExpectedVisit visit = m_visits.at(row);
    if (!m_ctx.messenger.askYesNo(tr("Cancel the visit of %1 %2 on %3?")
                                      .arg(visit.firstName, visit.lastName, dateText(visit.date)),
                                  titleVersion(), MessageIcon::Question))
        return;
    const auto cancelled = ExpectedVisitStore(m_ctx.db, m_ctx.session.userName).cancel(visit.id);
    if (failed(cancelled.error))
        return;
    readVisits();
    select(visit.id);
}

void ExpectedVisitsWindow::askAndImport()
{
    const QString path =
        FileDialogs::openFileName(this, tr("Import expected visitors"), QString(),
                                  tr("Comma-separated values (*.csv *.txt);;All files (*)"));
    // An empty path means the dialog was dismissed.
    if (!path.isEmpty())
        importFile(path);
}

// The same store is handed to ExpectedVisitFile::read and then stores the good lines, both against
// today's date. A reading without problems is stored without asking.
void ExpectedVisitsWindow::importFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ctx.messenger.message(tr("The file %1 cannot be read: %2").arg(path, file.errorString()),
                                titleApp(), MessageIcon::Critical);
        return;
    }
    const ExpectedVisitStore store(m_ctx.db, m_ctx.session.userName);
    const auto read = ExpectedVisitFile::read(file.readAll(), store, m_ctx.clock.today());
    if (failed(read.error))
        return;
    const ExpectedVisitFile::Reading &reading = read.value;
    if (!reading.clean()) {
        QStringList lines;
        for (qsizetype i = 0; i < reading.problems.size() && i < kProblemsListed; ++i) {
            const ExpectedVisitFile::Problem &problem = reading.problems.at(i);
            lines << (problem.line > 0 ? tr("Line %1: %2").arg(problem.line).arg(problem.reason)
                                       : problem.reason);
        }
        if (reading.problems.size() > kProblemsListed)
            lines << tr("... and %1 more.").arg(reading.problems.size() - kProblemsListed);
        const QString bad = tr("%1 of the file's lines cannot be taken:\n%2")
                                .arg(reading.problems.size())
                                .arg(lines.join(QLatin1Char('\n')));
        // When no line is good there is nothing to store, so the desk is not asked.
        if (reading.good.isEmpty()) {
            m_ctx.messenger.message(bad + QLatin1Char('\n') + tr("Nothing was stored."),
                                    titleVersion(), MessageIcon::Warning);
            return;
        }
        if (!m_ctx.messenger.askYesNo(bad + QLatin1String("\n\n")
                                          + tr("Store the %1 good lines and leave out the bad "
                                               "ones?")
                                                .arg(reading.good.size()),
                                      titleVersion(), MessageIcon::Question))
            return;
    }
    // Only the visit of each good line is passed on to the store.
    QList<ExpectedVisit> visits;
    visits.reserve(reading.good.size());
    for (const ExpectedVisitFile::Line &line : reading.good)
        visits << line.visit;
    // announceAll returns the new visit numbers. Their count is reported, and the numbers are
    // emitted together.
    const auto stored = store.announceAll(visits, m_ctx.clock.today());
    if (refused(stored.refusal) || failed(stored.error))
        return;
    m_ctx.messenger.message(tr("%1 expected visits were stored.").arg(stored.value.size()),
                            titleVersion(), MessageIcon::Information);
    readVisits();
    Q_EMIT visitsAnnounced(stored.value);
}

// Goes through showSingleWindow, which the header describes as one window per parent. The lambda
// builds a new window when one is needed.
ExpectedVisitsWindow *openExpectedVisits(DeskContext &ctx, QWidget *parent)
{
    return showSingleWindow<ExpectedVisitsWindow>(
        parent, [&] { return new ExpectedVisitsWindow(ctx, parent); });
}

} // namespace kest
