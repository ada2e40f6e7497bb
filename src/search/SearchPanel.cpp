/*
 * Runs the visit search screen: visitor fields with drop-down lists, a date range, employee
 * fields, a results grid and its buttons. open() and refresh() fill the first-name and telephone
 * lists. After that, focus changes on the middle-name, last-name and employee-id fields run
 * SearchLookups or EmployeeStore queries, and their results reach the other lists through
 * appendNew(), which only appends; empty() is what clears a list. search() turns the field texts
 * into SearchCriteria, starts a VisitSearch and hands its result to VisitGridModel. Export follows
 * the model's resets, and reprint and void act on the grid's current row.
 */
#include "search/SearchPanel.h"

#include "data/Logging.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "masters/EmployeeStore.h"
#include "search/CsvExport.h"
#include "search/SearchLookups.h"
#include "search/VisitGridModel.h"
#include "search/VisitSearch.h"
#include "visitors/PassActions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace kest {

namespace {

// Column widths follow the texts of this many rows, not of every row of a large result.
constexpr int kSizingSampleRows = 200;
// A long address must not push the other columns out of sight.
constexpr int kWidestColumn = 360;

// Emptying a list box: its items and its text.
void empty(QComboBox *box)
{
    box->clear();
    box->setEditText(QString());
}

// Adds the values the list does not hold yet, after its items, and leaves the text as it was.
// Empty values are not offered.
void appendNew(QComboBox *box, const QStringList &values)
{
    // The set starts with the items already listed, so a value is skipped when the box holds it or
    // when it came earlier in `values`: a box holding Ann, given [Ann, "", Bob, Bob], gains only
    // Bob.
    QSet<QString> held;
    for (int i = 0; i < box->count(); ++i)
        held.insert(box->itemText(i));
    QStringList added;
    for (const QString &value : values) {
        if (value.isEmpty() || held.contains(value))
            continue;
        held.insert(value);
        added << value;
    }
    if (added.isEmpty())
        return;
    const bool wasEmpty = box->count() == 0;
    // The text is read before addItems, because adding to an empty box changes both its current
    // index and its text.
    const QString text = box->currentText();
    box->addItems(added);
    // The first item put into an empty box would become its text.
    if (wasEmpty) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

// A look-up that fails leaves the lists as they are; the search itself reports failures.
template<typename T>
bool found(const DbResult<T> &result)
{
    // Callers append only when this returns true. A failure is logged under lcSearch with the
    // error text, and no message box is shown.
    if (!result.ok())
        qCWarning(lcSearch).noquote() << "look-up failed:" << result.error.text();
    return result.ok();
}

QLineEdit *makeReadOnly(QWidget *parent, const QString &name)
{
    QLineEdit *box = makeLineEdit(parent, name);
    box->setReadOnly(true);
    return box;
}

} // namespace

SearchPanel::SearchPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmSearchInfo"), tr("SEARCH INFORMATION"), parent)
    , m_firstName(makeComboBox(this, QStringLiteral("txtVistFirstName"), true,
                               tr("Select the visitor first name")))
    , m_middleName(makeComboBox(this, QStringLiteral("txtVistMiddleName"), true,
                                tr("select the visitor middle name")))
    , m_lastName(makeComboBox(this, QStringLiteral("txtVistLastName"), true,
                              tr("Select the visitor last name")))
    , m_telephone(makeComboBox(this, QStringLiteral("txtTelNo"), true,
                               tr("Select the visitor telephone number")))
    , m_company(makeComboBox(this, QStringLiteral("txtVistCompany"), true,
                             tr("Select the visitor company")))
    // The pickers start on today's date, so a search without touching them covers today.
    , m_from(makeDatePicker(this, QStringLiteral("dtpFrom"), tr("Select the from date "),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("dtpto"), tr("Select the to date "),
                          ctx.clock.today()))
    , m_employeeId(makeLineEdit(this, QStringLiteral("txtEmployeeId")))
    , m_employeeFirstName(makeReadOnly(this, QStringLiteral("txtEmpFirstName")))
    , m_employeeMiddleName(makeReadOnly(this, QStringLiteral("txtEmpMiddleName")))
    , m_employeeLastName(makeReadOnly(this, QStringLiteral("txtEmpLastName")))
    , m_employeeDepartment(makeReadOnly(this, QStringLiteral("txtempdept")))
    , m_address(new QPlainTextEdit(this))
    , m_addressLabel(makeLabel(this, tr("Address"), m_address))
    , m_search(makeButton(this, QStringLiteral("cmdSearchInformation"), tr("Search")))
    , m_refresh(makeButton(this, QStringLiteral("cmdSearchInformationRefresh"), tr("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("cmdSearchInformationExit"), tr("Exit")))
    , m_exportCsv(makeButton(this, QStringLiteral("cmdExportCsv"), tr("Export CSV...")))
    , m_grid(new QTableView(this))
    , m_model(new VisitGridModel(this))
    , m_reprint(makeButton(this, QStringLiteral("cmdSearchReprint"), tr("Re&print")))
    , m_voidPass(makeButton(this, QStringLiteral("cmdSearchVoidPass"), tr("&Void Pass")))
{
    // The address is kept for the desk's layout but never shown and never searched by.
    m_address->setObjectName(QStringLiteral("txtVistAddress"));
    m_address->setToolTip(tr("Visitor Address"));
    m_address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_address->setVisible(false);
    m_addressLabel->setVisible(false);

    m_grid->setObjectName(QStringLiteral("MSFlexGrid2"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setVisible(false);
    // Rows of one height: the view then never measures rows it does not paint.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights follow the font: with a font 16 pixels high, a row is never below 20 pixels and
    // starts at 24.
    m_grid->verticalHeader()->setMinimumSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    // Sizing to contents looks at kSizingSampleRows rows instead of all of them, for both rows and
    // columns.
    m_grid->verticalHeader()->setResizeContentsPrecision(kSizingSampleRows);
    m_grid->horizontalHeader()->setResizeContentsPrecision(kSizingSampleRows);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // The grid is what the panel is for: room for a screenful of visits and most columns.
    m_grid->setMinimumSize(960, 380);
    // Export stays off until a model reset leaves the grid with columns, through the modelReset
    // connection below.
    m_exportCsv->setEnabled(false);

    buildLayout();

    // Enter moves along the visitor fields in their layout order, then along the employee fields,
    // passing through the read-only name boxes as well.
    enterMoves().add(m_firstName, m_middleName);
    enterMoves().add(m_middleName, m_lastName);
    enterMoves().add(m_lastName, m_telephone);
    enterMoves().add(m_telephone, m_company);
    // The address it leads to is never shown: the move goes on to the from date, as the
    // address's own would.
    enterMoves().add(m_company, {m_address, m_from});
    enterMoves().add(m_employeeFirstName, m_employeeMiddleName);
    enterMoves().add(m_employeeMiddleName, m_employeeLastName);
    enterMoves().add(m_employeeLastName, m_employeeId);
    enterMoves().add(m_employeeId, m_employeeDepartment);

    // Only these three fields are watched: their focus changes drive the look-ups in
    // eventFilter().
    m_middleName->installEventFilter(this);
    m_lastName->installEventFilter(this);
    m_employeeId->installEventFilter(this);

    connect(m_search, &QPushButton::clicked, this, &SearchPanel::search);
    connect(m_refresh, &QPushButton::clicked, this, &SearchPanel::refresh);
    connect(m_exit, &QPushButton::clicked, this, &SearchPanel::hidePanel);
    connect(m_exportCsv, &QPushButton::clicked, this, &SearchPanel::askAndExportCsv);
    // Failures that the model reports through fetchFailed are shown as a critical message with the
    // model's error text.
    connect(m_model, &VisitGridModel::fetchFailed, this, [this](const QString &error) {
        this->ctx().messenger.message(QStringLiteral("The search could not be run.\n%1").arg(error),
                                      kTitleVersion, MessageIcon::Critical);
    });
    // Every reset of the model decides the export button: it is enabled when the grid has at least
    // one column and disabled otherwise.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { m_exportCsv->setEnabled(m_model->columnCount() > 0); });
    connect(m_reprint, &QPushButton::clicked, this, &SearchPanel::reprintChosen);
    connect(m_voidPass, &QPushButton::clicked, this, &SearchPanel::voidChosen);
}

qint64 SearchPanel::chosenPass()
{
    const QModelIndex chosen = m_grid->currentIndex();
    // A missing current cell, or a row whose pass number is 0 or negative, gives 0 after the
    // message. Callers test the result for non-zero, so nothing is then printed or voided.
    const qint64 number = chosen.isValid() ? m_model->passNumber(chosen.row()) : 0;
    if (number <= 0)
        ctx().messenger.message(tr("Choose a visit with a gate pass in the grid first."),
                                kTitleVersion, MessageIcon::Information);
    return number;
}

void SearchPanel::reprintChosen()
{
    // The if skips the reprint when chosenPass() returned 0. A null m_slipPrinter is passed on as
    // it is.
    if (const qint64 number = chosenPass())
        PassActions::reprint(ctx(), number, m_slipPrinter);
}

void SearchPanel::voidChosen()
{
    if (const qint64 number = chosenPass())
        PassActions::askVoid(ctx(), this, number);
}

void SearchPanel::buildLayout()
{
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(4);
    // Puts the caption label at `row` and the field below it at `row + 1` of the same column. It
    // returns the label so that a caller can give it a tooltip.
    const auto place = [&](int row, int column, const QString &caption, QWidget *field) {
        QLabel *label = makeLabel(this, caption, field);
        fields->addWidget(label, row, column);
        fields->addWidget(field, row + 1, column);
        return label;
    };
    const QString visitorName = tr("Visitor Name");
    place(0, 0, tr("First Name"), m_firstName)->setToolTip(visitorName);
    place(0, 1, tr("Middle Name"), m_middleName)->setToolTip(visitorName);
    place(0, 2, tr("Last Name"), m_lastName)->setToolTip(visitorName);
    place(0, 3, tr("Tel. No."), m_telephone);
    place(2, 0, tr("Company"), m_company);
    place(2, 1, tr("From"), m_from);
    place(2, 2, tr("To"), m_to);
    // The hidden address and its label are placed by hand, because the label already exists from
    // the constructor and place() would make a second one.
    fields->addWidget(m_addressLabel, 2, 3);
    fields->addWidget(m_address, 3, 3);
    place(4, 0, tr("Emp Id"), m_employeeId);
    place(4, 1, tr("Emp First Name"), m_employeeFirstName);
    place(4, 2, tr("Emp Middle Name"), m_employeeMiddleName);
    place(4, 3, tr("Emp Last Name"), m_employeeLastName);
    place(4, 4, tr("Department"), m_employeeDepartment);
    // Five equal stretch factors share the width among the field columns; only the employee row
    // uses the fifth.
    for (int column = 0; column < 5; ++column)
        fields->setColumnStretch(column, 1);
    fields->setRowMinimumHeight(2, 18);
    body()->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_exit);
    buttons->addStretch(1);
    buttons->addWidget(m_reprint);
    buttons->addWidget(m_voidPass);
    buttons->addWidget(m_exportCsv);
    body()->addLayout(buttons);

    // Stretch factor 1 gives the grid the height that the rows of fields and buttons do not need.
    body()->addWidget(m_grid, 1);
}

void SearchPanel::open()
{
    showAlone();
    // The lists are appended to, not replaced, so opening the panel again does not list a value
    // twice.
    appendStartLists();
    // The user starts with the first name, which has no look-up of its own.
    m_firstName->setFocus(Qt::OtherFocusReason);
}

void SearchPanel::appendStartLists()
{
    // A SearchLookups is made for each call from the shared database handle, which is all it
    // holds.
    const SearchLookups lookups(ctx().db);
    // The two look-ups fail independently: a failed telephone list still lets the first names be
    // added.
    if (const auto numbers = lookups.telephoneNumbers(); found(numbers))
        appendNew(m_telephone, numbers.value);
    if (const auto names = lookups.firstNames(); found(names))
        appendNew(m_firstName, names.value);
}

void SearchPanel::search()
{
    SearchCriteria criteria;
    criteria.firstName = m_firstName->currentText();
    criteria.lastName = m_lastName->currentText();
    criteria.employeeId = m_employeeId->text();
    criteria.telephone = m_telephone->currentText();
    criteria.from = m_from->date();
    criteria.to = m_to->date();
    // When caseFor() finds nothing to search by, the panel does nothing at all: there is no
    // message, and the grid keeps its rows.
    if (VisitSearch::caseFor(criteria) == SearchCase::None)
        return;

    // The first rows show at once; the grid reads the others as it is scrolled.
    auto result = VisitSearch(ctx().db).start(criteria, VisitGridModel::kFirstRows);
    if (!result.ok()) {
        ctx().messenger.message(tr("The search could not be run.\n%1").arg(result.error.text()),
                                titleVersion(), MessageIcon::Critical);
        return;
    }
    // The model takes over the result with its first rows already read, and the columns are then
    // sized to those rows.
    m_model->setResult(std::move(result.value));
    sizeColumns();
}

void SearchPanel::sizeColumns()
{
    // Widths come from the sampled rows, and any column wider than kWidestColumn is then cut back:
    // a column sized to 500 pixels ends at 360.
    m_grid->resizeColumnsToContents();
    QHeaderView *header = m_grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->sectionSize(column) > kWidestColumn)
            header->resizeSection(column, kWidestColumn);
    }
}

void SearchPanel::refresh()
{
    // Only the five list boxes and the employee line edits are emptied; the date pickers keep
    // their dates.
    for (QComboBox *box : {m_firstName, m_middleName, m_lastName, m_company, m_telephone})
        empty(box);
    for (QLineEdit *box : {m_employeeId, m_employeeFirstName, m_employeeMiddleName,
                           m_employeeLastName, m_employeeDepartment})
        box->clear();
    m_model->clearTexts();
    // A blank grid has nothing to export until the next search.
    m_exportCsv->setEnabled(false);
    // The start lists are read again after everything was emptied, so they show the values stored
    // now.
    appendStartLists();
}

void SearchPanel::askAndExportCsv()
{
    // The dialog opens on visits.csv in the user's documents folder. An empty path, as from a
    // cancelled dialog, writes nothing.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = FileDialogs::saveFileName(
        this, tr("Export CSV"), QDir(folder).filePath(QStringLiteral("visits.csv")),
        tr("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        exportCsv(path);
}

bool SearchPanel::exportCsv(const QString &path)
{
    // QSaveFile writes into a temporary file and replaces `path` only on commit(), so a failure at
    // any step leaves an existing file untouched.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure: open, then the model's rows, then
    // commit.
    if (file.open(QIODevice::WriteOnly) && m_model->writeCsv(file) && file.commit())
        return true;
    // Only a device error gets the message naming the file; any other failure stays silent here.
    if (file.error() == QFileDevice::NoError)
        return false; // reading the rows failed, and that has been reported
    ctx().messenger.message(tr("The file %1 could not be written.\n%2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()),
                            titleVersion(), MessageIcon::Critical);
    return false;
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus-in and focus-out events are looked at; everything else passes straight on to
    // Panel.
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut;
    if (in || out) {
        // Opening a list or switching windows is no move from field to field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // The middle and last names react to gaining and to losing focus, while the employee
            // id reacts only to losing it.
            if (watched == m_middleName)
                in ? middleNameGainsFocus() : middleNameLosesFocus();
            else if (watched == m_lastName)
                in ? lastNameGainsFocus() : lastNameLosesFocus();
            else if (watched == m_employeeId && out)
                employeeIdLosesFocus();
        }
    }
    // The event is always handed on and never consumed, so the fields still receive their focus
    // changes.
    return Panel::eventFilter(watched, event);
}

void SearchPanel::middleNameGainsFocus()
{
    const SearchLookups lookups(ctx().db);
    // The first name is tested untrimmed but looked up trimmed.
    const QString first = m_firstName->currentText();
    if (!first.isEmpty()) {
        if (const auto names = lookups.middleNamesOf(first.trimmed()); found(names))
            appendNew(m_middleName, names.value);
        return;
    }
    // Without a first name, the first-name box is emptied and every stored middle name is offered.
    empty(m_firstName);
    if (const auto names = lookups.middleNames(); found(names))
        appendNew(m_middleName, names.value);
}

void SearchPanel::middleNameLosesFocus()
{
    const SearchLookups lookups(ctx().db);
    // The last-name list is emptied every time the middle name is left, and it is refilled only
    // when a first name is given.
    empty(m_lastName);
    const QString first = m_firstName->currentText();
    const QString middle = m_middleName->currentText().trimmed();
    // With no first name, the middle name picks the first names: the first-name list is replaced
    // by those stored with this middle name, matched without regard to letter case.
    if (first.isEmpty()) {
        const auto names = lookups.firstNamesWithMiddle(middle);
        empty(m_firstName);
        if (found(names))
            appendNew(m_firstName, names.value);
        return;
    }
    // The last names of this first and middle name belong in the last-name list.
    if (const auto names = lookups.lastNamesOf(first, middle); found(names))
        appendNew(m_lastName, names.value);
}

void SearchPanel::lastNameGainsFocus()
{
    const SearchLookups lookups(ctx().db);
    // The telephone list is emptied each time the last name gains focus, until
    // lastNameLosesFocus() or a refresh fills it again.
    empty(m_telephone);
    const QString first = m_firstName->currentText();
    const QString middle = m_middleName->currentText();
    DbResult<QStringList> names;
    // There are three cases. First and middle name together narrow the list by both, trimmed. A
    // first name alone narrows it untrimmed. With no first name, both name boxes are emptied and
    // every stored last name is offered, even when a middle name was typed.
    if (!first.isEmpty() && !middle.isEmpty()) {
        names = lookups.lastNamesOf(first.trimmed(), middle.trimmed());
    } else if (!first.isEmpty()) {
        names = lookups.lastNamesOf(first);
    } else {
        empty(m_firstName);
        empty(m_middleName);
        names = lookups.lastNames();
    }
    if (found(names))
        appendNew(m_lastName, names.value);
}

void SearchPanel::lastNameLosesFocus()
{
    const SearchLookups lookups(ctx().db);
    const QString first = m_firstName->currentText();
    const QString middle = m_middleName->currentText();
    const QString last = m_lastName->currentText();
    // The visitor's numbers and companies need both the first and the last name. An empty middle
    // name goes through as an empty string, which picks the look-up for visits stored without one.
    if (!first.isEmpty() && !last.isEmpty()) {
        const auto visits = middle.isEmpty()
            ? lookups.telephonesAndCompanies(first, QString(), last)
            : lookups.telephonesAndCompanies(first.trimmed(), middle.trimmed(), last.trimmed());
        if (!found(visits))
            return;
        QStringList numbers;
        QStringList companies;
        // The pairs are split into two lists. appendNew() then drops repeats and empty values, so
        // a company shared by two numbers is listed once.
        for (const auto &[number, company] : visits.value) {
            numbers << number;
            companies << company;
        }
        appendNew(m_telephone, numbers);
        appendNew(m_company, companies);
        return;
    }
    // Otherwise the last name alone offers first and middle names, which are appended without
    // emptying either list.
    const auto names = lookups.firstAndMiddleNamesOf(last);
    if (!found(names))
        return;
    QStringList firsts;
    QStringList middles;
    for (const auto &[firstName, middleName] : names.value) {
        firsts << firstName;
        middles << middleName;
    }
    appendNew(m_firstName, firsts);
    appendNew(m_middleName, middles);
}

void SearchPanel::employeeIdLosesFocus()
{
    // The id is looked up exactly as typed, without trimming.
    const auto employee = EmployeeStore(ctx().db).find(m_employeeId->text());
    // An id that designates nobody (or an employee whose department is gone) leaves the boxes
    // as they were: they only ever change to show a found employee.
    if (!found(employee) || !employee.value || !employee.value->department)
        return;
    // The boxes change only here, after the look-up found an employee who has a department.
    const Employee &shown = employee.value->employee;
    m_employeeFirstName->setText(shown.firstName);
    m_employeeMiddleName->setText(shown.middleName);
    m_employeeLastName->setText(shown.lastName);
    m_employeeDepartment->setText(employee.value->department->name);
}

} // namespace kest
