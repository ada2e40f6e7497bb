/*
 * Lists the watch-list entries in a table and edits them through the fields below it. reload reads
 * every entry into m_entries, which mirrors the grid row for row, so a grid row number is also an
 * index into m_entries. Choosing a row runs showChosen, which copies that entry into the fields
 * and enables Change and Remove. Add, Change and Remove build an entry with readFields, call
 * WatchListStore under the session's user name, and on success reload the list and, for add and
 * change, select the entry they touched. A database error is shown through failed and ends the
 * action.
 */
#include "privacy/WatchListWindow.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/SingleWindow.h"
#include "desk/Titles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kest {

namespace {

// Lengths handed to makeLineEdit: one for the name and company fields, one for the note.
constexpr int kLongestName = 50;
constexpr int kLongestNote = 200;

// A null date gives an empty text, so an entry with no "until" shows a blank cell.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

} // namespace

// The date picker starts on today and stays disabled until "Until" is ticked, so an untouched
// picker never sets an end date.
WatchListWindow::WatchListWindow(DeskContext &ctx, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_grid(new QTableWidget(this))
    , m_firstName(makeLineEdit(this, QStringLiteral("txtWatchFirstName"), kLongestName))
    , m_lastName(makeLineEdit(this, QStringLiteral("txtWatchLastName"), kLongestName))
    , m_company(makeLineEdit(this, QStringLiteral("txtWatchCompany"), kLongestName))
    , m_note(makeLineEdit(this, QStringLiteral("txtWatchNote"), kLongestNote))
    , m_level(makeComboBox(this, QStringLiteral("cboWatchLevel"), false))
    , m_hasUntil(new QCheckBox(tr("&Until"), this))
    , m_until(makeDatePicker(this, QStringLiteral("dtpWatchUntil"), QString(), ctx.clock.today()))
    , m_add(makeButton(this, QStringLiteral("cmdWatchAdd"), tr("&Add")))
    , m_change(makeButton(this, QStringLiteral("cmdWatchChange"), tr("C&hange")))
    , m_remove(makeButton(this, QStringLiteral("cmdWatchRemove"), tr("&Remove")))
    , m_close(makeButton(this, QStringLiteral("cmdWatchClose"), tr("&Close")))
{
    setObjectName(QStringLiteral("frmWatchList"));
    setWindowTitle(tr("Watch List"));
    m_grid->setObjectName(QStringLiteral("grdWatchList"));
    // Eight columns, matching the header labels below and the eight cells reload builds for each
    // row.
    m_grid->setColumnCount(8);
    m_grid->setHorizontalHeaderLabels({tr("First name"), tr("Last name"), tr("Company"),
                                       tr("Level"), tr("Until"), tr("Note"), tr("Added by"),
                                       tr("Added on")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Index 0 is Warn and index 1 is Refuse; showChosen and readFields both depend on index 1
    // meaning Refuse, so reordering these items means changing them too.
    m_level->addItems({watchLevelText(WatchLevel::Warn), watchLevelText(WatchLevel::Refuse)});
    m_hasUntil->setObjectName(QStringLiteral("chkWatchUntil"));
    // Whether an entry has an end date is decided by the check box, not by the picker; the
    // connection below enables the picker while the box is ticked.
    m_until->setEnabled(false);

    auto *fields = new QGridLayout;
    fields->addWidget(makeLabel(this, tr("&First name"), m_firstName), 0, 0);
    fields->addWidget(m_firstName, 0, 1);
    fields->addWidget(makeLabel(this, tr("&Last name"), m_lastName), 0, 2);
    fields->addWidget(m_lastName, 0, 3);
    fields->addWidget(makeLabel(this, tr("C&ompany"), m_company), 1, 0);
    fields->addWidget(m_company, 1, 1);
    fields->addWidget(makeLabel(this, tr("Le&vel"), m_level), 1, 2);
    fields->addWidget(m_level, 1, 3);
    fields->addWidget(makeLabel(this, tr("&Note"), m_note), 2, 0);
    fields->addWidget(m_note, 2, 1, 1, 3);
    fields->addWidget(m_hasUntil, 3, 0);
    fields->addWidget(m_until, 3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_change);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(860, 520);

    // Every selection change refills the fields, including the one select() causes after an add or
    // change.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &WatchListWindow::showChosen);
    connect(m_hasUntil, &QCheckBox::toggled, m_until, &QWidget::setEnabled);
    connect(m_add, &QPushButton::clicked, this, &WatchListWindow::addEntry);
    connect(m_change, &QPushButton::clicked, this, &WatchListWindow::changeEntry);
    connect(m_remove, &QPushButton::clicked, this, &WatchListWindow::removeEntry);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

bool WatchListWindow::failed(const QSqlError &error)
{
    // An invalid QSqlError means the call succeeded, so the caller goes on.
    if (!error.isValid())
        return false;
    m_ctx.messenger.message(error.text(), titleApp(), MessageIcon::Critical);
    return true;
}

void WatchListWindow::reload()
{
    // Reading changes nothing, so the store is built without a user name.
    const auto listed = WatchListStore(m_ctx.db).entries();
    if (failed(listed.error))
        return;
    // m_entries is replaced only after a successful read; on failure the grid keeps its old rows.
    m_entries = listed.value;
    // Signals are blocked while the rows are rebuilt so showChosen does not run against a
    // half-filled grid; it runs once at the end instead.
    const QSignalBlocker quiet(m_grid);
    // With no selection, showChosen sees no selected items and so empties the fields and disables
    // Change and Remove.
    m_grid->clearSelection();
    m_grid->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const WatchListEntry &entry = m_entries.at(row);
        const QStringList cells = {
            entry.firstName,       entry.lastName, entry.company, watchLevelText(entry.level),
            dateText(entry.until), entry.note,     entry.addedBy, dateText(entry.addedOn)};
        for (int column = 0; column < cells.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_grid->resizeColumnsToContents();
    showChosen();
}

void WatchListWindow::showChosen()
{
    const int row = m_grid->currentRow();
    // Both tests are needed: currentRow can still point at a row after clearSelection, so the
    // selection check is what empties the fields after reload.
    const bool chosen = !m_grid->selectedItems().isEmpty() && row >= 0 && row < m_entries.size();
    m_change->setEnabled(chosen);
    m_remove->setEnabled(chosen);
    // A default entry has empty texts, Warn and a null "until", so the fields clear, the level
    // shows Warn and the box is unticked.
    const WatchListEntry entry = chosen ? m_entries.at(row) : WatchListEntry();
    m_firstName->setText(entry.firstName);
    m_lastName->setText(entry.lastName);
    m_company->setText(entry.company);
    m_note->setText(entry.note);
    m_level->setCurrentIndex(entry.level == WatchLevel::Refuse ? 1 : 0);
    m_hasUntil->setChecked(entry.until.isValid());
    // With no "until", the picker shows today, so ticking the box starts from today's date.
    m_until->setDate(entry.until.isValid() ? entry.until : m_ctx.clock.today());
}

void WatchListWindow::select(qint64 id)
{
    // selectRow fires itemSelectionChanged, so the fields fill through showChosen; an id not in
    // the list selects nothing.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).id == id) {
            m_grid->selectRow(row);
            return;
        }
    }
}

// The id stays 0 and "until" stays null unless the box is ticked; the caller sets the id when it
// changes an entry.
std::optional<WatchListEntry> WatchListWindow::readFields()
{
    WatchListEntry entry;
    entry.firstName = m_firstName->text().trimmed();
    entry.lastName = m_lastName->text().trimmed();
    entry.company = m_company->text().trimmed();
    entry.note = m_note->text().trimmed();
    entry.level = m_level->currentIndex() == 1 ? WatchLevel::Refuse : WatchLevel::Warn;
    if (m_hasUntil->isChecked())
        entry.until = m_until->date();
    // Both names are required; focus goes to the first empty one, which is the first name when
    // both are empty.
    if (entry.firstName.isEmpty() || entry.lastName.isEmpty()) {
        m_ctx.messenger.message(tr("Enter the first and last name of the person to watch for."),
                                titleVersion(), MessageIcon::Information);
        (entry.firstName.isEmpty() ? m_firstName : m_lastName)->setFocus();
        return std::nullopt;
    }
    return entry;
}

void WatchListWindow::addEntry()
{
    const std::optional<WatchListEntry> entry = readFields();
    if (!entry)
        return;
    const auto added =
        WatchListStore(m_ctx.db, m_ctx.session.userName).add(*entry, m_ctx.clock.today());
    // On success, added.value is the new entry's number, used below to select it after the list is
    // read again.
    if (failed(added.error))
        return;
    reload();
    select(added.value);
}

void WatchListWindow::changeEntry()
{
    // The row is read before readFields, and the id comes from m_entries because readFields leaves
    // it at 0.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    std::optional<WatchListEntry> entry = readFields();
    if (!entry)
        return;
    entry->id = m_entries.at(row).id;
    const auto changed = WatchListStore(m_ctx.db, m_ctx.session.userName).change(*entry);
    if (failed(changed.error))
        return;
    reload();
    // The entry is selected by id rather than by row, since the list comes back sorted by name and
    // a changed name can move the entry to another row.
    select(entry->id);
}

void WatchListWindow::removeEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    // The entry is copied so its names can go into the question and its id into the removal.
    const WatchListEntry entry = m_entries.at(row);
    if (!m_ctx.messenger.askYesNo(
            tr("Remove %1 %2 from the watch list?").arg(entry.firstName, entry.lastName),
            titleVersion(), MessageIcon::Question))
        return;
    const auto removed = WatchListStore(m_ctx.db, m_ctx.session.userName).remove(entry.id);
    if (failed(removed.error))
        return;
    // After reload nothing is selected, so the fields are empty again.
    reload();
}

WatchListWindow *openWatchList(DeskContext &ctx, QWidget *parent)
{
    return showSingleWindow<WatchListWindow>(parent,
                                             [&] { return new WatchListWindow(ctx, parent); });
}

} // namespace kest
