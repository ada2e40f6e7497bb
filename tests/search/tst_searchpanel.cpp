// The search panel driven through its widgets: the lists offered while moving from field to
// field, the employee of an id, Search, Refresh, Enter moves and the CSV export.
#include "VisitFixture.h"
#include "search/SearchPanel.h"
#include "search/VisitGridModel.h"
#include "support/ComboItems.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

} // namespace

// Drives a shown SearchPanel through its named child widgets; each test gets a fresh desk,
// database and panel from init.
class SearchPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void datePickersStartToday();
    void showingAgainListsEachValueOnce();
    void trimmedFirstNameOffersItsMiddleNames();
    void middleNameWithoutFirstNameOffersEveryMiddleName();
    void leavingMiddleNameFillsLastNames_data();
    void leavingMiddleNameFillsLastNames();
    void lastNameFocus_data();
    void lastNameFocus();
    void leavingLastName_data();
    void leavingLastName();
    void employeeIdShowsItsEmployee();
    void searchFillsAndReplacesTheGrid();
    void nothingFilledChangesNothing();
    void failedSearchIsReportedAndKeepsTheGrid();
    void refreshEmptiesFieldsAndBlanksGrid();
    void enterMovesThroughTheFields();
    void exportWritesWhatTheGridShows();

private:
    // Finds a panel child by objectName and returns null when none matches; the tests dereference
    // the result directly.
    template<typename T>
    T *field(const char *name) const
    {
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *combo(const char *name) const { return field<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return field<QLineEdit>(name); }
    // Sets both date pickers to the given range.
    void setRange(const QDate &from, const QDate &to) const;

    // The desk owns the database, clock, messenger and context the panel is built from.
    std::unique_ptr<TestDesk> m_desk;
    // Declared after m_desk so the panel is destroyed first; cleanup resets them in that same
    // order.
    std::unique_ptr<SearchPanel> m_panel;
};

void SearchPanelTest::init()
{
    m_desk = std::make_unique<TestDesk>();
    QVERIFY2(m_desk->database.ok(), qPrintable(m_desk->database.error()));
    QVERIFY(addVisitFixture(m_desk->database));
    // The clock is fixed at 2 March 2026, 14:30, so "today" in the panel is predictable.
    m_desk->clock.set(QDateTime(QDate(2026, 3, 2), QTime(14, 30, 0)));
    m_panel = std::make_unique<SearchPanel>(m_desk->ctx);
    m_panel->resize(1000, 600);
    m_panel->show();
    // The window must be active for hasFocus checks and for key presses sent to widgets.
    QApplication::setActiveWindow(m_panel.get());
    // Fails the case if the window never becomes active.
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
}

void SearchPanelTest::cleanup()
{
    m_panel.reset();
    m_desk.reset();
}

void SearchPanelTest::setRange(const QDate &from, const QDate &to) const
{
    field<QDateEdit>("dtpFrom")->setDate(from);
    field<QDateEdit>("dtpto")->setDate(to);
}

// Both pickers start on the desk clock's date and cover 1601 to 9999 with a calendar popup.
void SearchPanelTest::datePickersStartToday()
{
    for (const char *name : {"dtpFrom", "dtpto"}) {
        auto *picker = field<QDateEdit>(name);
        QVERIFY(picker);
        QCOMPARE(picker->date(), QDate(2026, 3, 2));
        QCOMPARE(picker->minimumDate(), QDate(1601, 1, 1));
        QCOMPARE(picker->maximumDate(), QDate(9999, 12, 31));
        QVERIFY(picker->calendarPopup());
    }
    // So a search by telephone without touching them finds today's visit.
    combo("txtTelNo")->setEditText(QStringLiteral("9876543210"));
    m_panel->search();
    QCOMPARE(m_panel->gridModel()->rowCount(), 1);
    QCOMPARE(m_panel->gridModel()->index(0, 11).data().toString(), QStringLiteral("02-03-2026"));
}

// Each open() refills the lists from the database rather than adding to them.
void SearchPanelTest::showingAgainListsEachValueOnce()
{
    m_panel->open();
    // open() gives the first-name box the focus.
    QVERIFY(combo("txtVistFirstName")->hasFocus());
    // Adds a visit by Zara between the two opens, so the second open must list her.
    KEST_VERIFY_SQL(m_desk->database,
                    QStringLiteral("insert into visitor_information (gatepass_num, first_name, "
                                   "contact_no) values (?, ?, ?)"),
                    {11, QStringLiteral("Zara"), QStringLiteral("9111111111")});
    m_panel->open();
    // First names are listed once each, in sorted order.
    QCOMPARE(itemsOf(combo("txtVistFirstName")),
             (QStringList{QStringLiteral("D'Souza"), QStringLiteral("Priya"),
                          QStringLiteral("Rahul"), QStringLiteral("Zara")}));
    // The new telephone appears after the five fixture numbers, which are listed once each.
    QCOMPARE(itemsOf(combo("txtTelNo")),
             (QStringList{QStringLiteral("9000000001"), QStringLiteral("9000000002"),
                          QStringLiteral("9123456780"), QStringLiteral("9555555555"),
                          QStringLiteral("9876543210"), QStringLiteral("9111111111")}));
    // Filling a list leaves what was typed alone.
    QCOMPARE(combo("txtVistFirstName")->currentText(), QString());
}

// Enter on the first name moves the focus on and fills the middle-name list for that name,
// trimming the trailing space.
void SearchPanelTest::trimmedFirstNameOffersItsMiddleNames()
{
    QComboBox *first = combo("txtVistFirstName");
    clickInto(first);
    typeKeys(first, QStringLiteral("Rahul "));
    pressEnter(first);
    QVERIFY(combo("txtVistMiddleName")->hasFocus());
    // Stored empty middle names are not offered.
    QCOMPARE(itemsOf(combo("txtVistMiddleName")),
             (QStringList{QStringLiteral("K"), QStringLiteral("S")}));
    // Lookups trim a copy of the text; what was typed stays as typed.
    QCOMPARE(first->currentText(), QStringLiteral("Rahul "));
    QCOMPARE(combo("txtVistMiddleName")->currentText(), QString());

    // Coming back lists nothing twice; a quote in the name is just a name.
    clickInto(first);
    clickInto(combo("txtVistMiddleName"));
    QCOMPARE(combo("txtVistMiddleName")->count(), 2);
    // A first name with an apostrophe raises no message, and the list keeps its two entries.
    first->setEditText(QStringLiteral("D'Souza"));
    clickInto(first);
    clickInto(combo("txtVistMiddleName"));
    QCOMPARE(combo("txtVistMiddleName")->count(), 2);
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

// Focusing the middle name with no first name clears the first-name list and offers every stored
// non-empty middle name.
void SearchPanelTest::middleNameWithoutFirstNameOffersEveryMiddleName()
{
    m_panel->open();
    QVERIFY(combo("txtVistFirstName")->count() > 0);
    clickInto(combo("txtVistMiddleName"));
    QCOMPARE(combo("txtVistFirstName")->count(), 0);
    QCOMPARE(combo("txtVistFirstName")->currentText(), QString());
    QCOMPARE(itemsOf(combo("txtVistMiddleName")),
             (QStringList{QStringLiteral("K"), QStringLiteral("S")}));
}

void SearchPanelTest::leavingMiddleNameFillsLastNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QStringList>("firstNames");
    QTest::addColumn<QStringList>("lastNames");
    // " s " is trimmed and matched ignoring case, so Rahul S leads to Sharma.
    QTest::newRow("with a first name, last names go to the last-name list")
        << QStringLiteral("Rahul") << QStringLiteral(" s ") << QStringList{}
        << QStringList{QStringLiteral("Sharma")};
    // With only K given, the first names of visitors with that middle name fill the first-name
    // list, and the last-name list stays empty.
    QTest::newRow("without a first name, the first names of the middle name")
        << QString() << QStringLiteral("K") << QStringList{QStringLiteral("Rahul")}
        << QStringList{};
}

void SearchPanelTest::leavingMiddleNameFillsLastNames()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QStringList, firstNames);
    QFETCH(QStringList, lastNames);

    // A stale item and text are put in the last-name box, so clearing it on leaving the middle
    // name can be seen.
    QComboBox *last = combo("txtVistLastName");
    last->addItem(QStringLiteral("Old"));
    last->setEditText(QStringLiteral("Old"));
    combo("txtVistFirstName")->setEditText(first);
    clickInto(combo("txtVistMiddleName"));
    combo("txtVistMiddleName")->setEditText(middle);
    // Clicking into the company box is what makes the middle-name box lose focus.
    clickInto(combo("txtVistCompany"));

    // Leaving the middle name clears the last-name text and refills its list.
    QCOMPARE(last->currentText(), QString());
    QCOMPARE(itemsOf(last), lastNames);
    // The typed first name itself is never changed.
    QCOMPARE(combo("txtVistFirstName")->currentText(), first);
    if (first.isEmpty())
        QCOMPARE(itemsOf(combo("txtVistFirstName")), firstNames);
}

void SearchPanelTest::lastNameFocus_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QStringList>("lastNames");
    // Both names are trimmed before the lookup; Rahul S has only the last name Sharma.
    QTest::newRow("first and middle name, trimmed")
        << QStringLiteral(" Rahul") << QStringLiteral("S ")
        << QStringList{QStringLiteral("Sharma")};
    // A first name alone offers all of Rahul's last names, sorted.
    QTest::newRow("first name alone")
        << QStringLiteral("Rahul") << QString()
        << QStringList{QStringLiteral("Kapoor"), QStringLiteral("Sharma"), QStringLiteral("Verma")};
    // With no first name every distinct last name is offered, so all five appear.
    QTest::newRow("no first name: every last name")
        << QString() << QStringLiteral("S")
        << QStringList{QStringLiteral("Kapoor"), QStringLiteral("Nair"), QStringLiteral("Pinto"),
                       QStringLiteral("Sharma"), QStringLiteral("Verma")};
}

void SearchPanelTest::lastNameFocus()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QStringList, lastNames);

    m_panel->open();
    // A telephone is typed first so we can see that focusing the last name clears it and empties
    // its list.
    combo("txtTelNo")->setEditText(QStringLiteral("9000000001"));
    combo("txtVistFirstName")->setEditText(first);
    combo("txtVistMiddleName")->setEditText(middle);
    QComboBox *last = combo("txtVistLastName");
    clickInto(last);
    QCOMPARE(combo("txtTelNo")->count(), 0);
    QCOMPARE(combo("txtTelNo")->currentText(), QString());
    QCOMPARE(itemsOf(last), lastNames);
    // With no first name, focusing the last name also empties the first-name list and clears the
    // middle name.
    if (first.isEmpty()) {
        QCOMPARE(combo("txtVistFirstName")->count(), 0);
        QCOMPARE(combo("txtVistMiddleName")->currentText(), QString());
        return;
    }
    // Gaining the focus again lists each last name still once.
    clickInto(combo("txtVistFirstName"));
    clickInto(last);
    QCOMPARE(itemsOf(last), lastNames);
}

void SearchPanelTest::leavingLastName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("telephones");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QStringList>("firstNames");
    QTest::addColumn<QStringList>("middleNames");

    // "sharma " is trimmed and matched ignoring case, giving that visitor's one telephone and
    // company; the name lists are compared only when no first name is given.
    QTest::newRow("full name") << QStringLiteral("Rahul") << QStringLiteral("S")
                               << QStringLiteral("sharma ")
                               << QStringList{QStringLiteral("9876543210")}
                               << QStringList{QStringLiteral("Acme")} << QStringList{}
                               << QStringList{};
    // An empty middle name matches only visits stored without one, so Rahul Verma is found.
    QTest::newRow("no middle name: visits stored without one")
        << QStringLiteral("Rahul") << QString() << QStringLiteral("Verma")
        << QStringList{QStringLiteral("9123456780")} << QStringList{QStringLiteral("Beta")}
        << QStringList{} << QStringList{};
    // Rahul Sharma is stored with middle name S, so an empty middle name finds nothing.
    QTest::newRow("no middle name: a visitor stored with one is not listed")
        << QStringLiteral("Rahul") << QString() << QStringLiteral("Sharma") << QStringList{}
        << QStringList{} << QStringList{} << QStringList{};
    // With only a last name, the first and middle names that go with it fill their lists instead.
    QTest::newRow("no first name: the first and middle names of the last name")
        << QString() << QString() << QStringLiteral("Sharma") << QStringList{} << QStringList{}
        << QStringList{QStringLiteral("Rahul")} << QStringList{QStringLiteral("S")};
}

void SearchPanelTest::leavingLastName()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QStringList, telephones);
    QFETCH(QStringList, companies);
    QFETCH(QStringList, firstNames);
    QFETCH(QStringList, middleNames);

    combo("txtVistFirstName")->setEditText(first);
    combo("txtVistMiddleName")->setEditText(middle);
    QComboBox *lastName = combo("txtVistLastName");
    clickInto(lastName);
    lastName->setEditText(last);
    // Enter on the last name moves the focus to the telephone and fills the lists being checked.
    pressEnter(lastName);
    QVERIFY(combo("txtTelNo")->hasFocus());

    QCOMPARE(itemsOf(combo("txtTelNo")), telephones);
    QCOMPARE(itemsOf(combo("txtVistCompany")), companies);
    if (first.isEmpty()) {
        QCOMPARE(itemsOf(combo("txtVistFirstName")), firstNames);
        QCOMPARE(itemsOf(combo("txtVistMiddleName")), middleNames);
    }
}

void SearchPanelTest::employeeIdShowsItsEmployee()
{
    QLineEdit *id = edit("txtEmployeeId");
    const auto shown = [this] {
        return QStringList{edit("txtEmpFirstName")->text(), edit("txtEmpMiddleName")->text(),
                           edit("txtEmpLastName")->text(), edit("txtempdept")->text()};
    };
    clickInto(id);
    // The lower-case id still finds E1.
    typeKeys(id, QStringLiteral("e1"));
    pressEnter(id);
    // Enter on the id moves the focus to the department box and fills the four employee boxes.
    QVERIFY(edit("txtempdept")->hasFocus());
    QCOMPARE(shown(),
             (QStringList{QStringLiteral("Anil"), QStringLiteral("Kumar"), QStringLiteral("Mehta"),
                          QStringLiteral("Accounts")}));

    // A department code stored in another letter case still joins.
    id->setText(QStringLiteral("E2"));
    clickInto(id);
    clickInto(edit("txtempdept"));
    QCOMPARE(shown(),
             (QStringList{QStringLiteral("Sunita"), QString(), QStringLiteral("Rao"),
                          QStringLiteral("Human Resources")}));

    // No employee (or none with a department on record): the boxes keep what they showed.
    id->setText(QStringLiteral("E3"));
    clickInto(id);
    clickInto(edit("txtempdept"));
    QCOMPARE(shown(),
             (QStringList{QStringLiteral("Sunita"), QString(), QStringLiteral("Rao"),
                          QStringLiteral("Human Resources")}));
    // The employee boxes are for display only.
    for (const char *name : {"txtEmpFirstName", "txtEmpMiddleName", "txtEmpLastName", "txtempdept"})
        QVERIFY(edit(name)->isReadOnly());
}

void SearchPanelTest::searchFillsAndReplacesTheGrid()
{
    setRange(kRangeFrom, kRangeTo);
    combo("txtVistFirstName")->setEditText(QStringLiteral("Rahul"));
    // Clicking the button runs the same search as search().
    QTest::mouseClick(field<QPushButton>("cmdSearchInformation"), Qt::LeftButton);
    VisitGridModel *model = m_panel->gridModel();
    // The grid lists four of the Rahul visits in the range.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Company"));
    // Column 13 is the time out; the second row is the visit still inside.
    QCOMPARE(model->index(1, 13).data().toString(), QString()); // still inside
    QVERIFY(field<QPushButton>("cmdExportCsv")->isEnabled());
    // The grid widget shows the panel's model directly, and its columns are given widths.
    auto *grid = field<QTableView>("MSFlexGrid2");
    QCOMPARE(grid->model(), model);
    QVERIFY(grid->columnWidth(5) > 0);

    // A second search reuses the same model object and replaces its rows: three visits for E2,
    // D'Souza's second.
    combo("txtVistFirstName")->setEditText(QString());
    edit("txtEmployeeId")->setText(QStringLiteral("E2"));
    m_panel->search();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("D'Souza"));
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

void SearchPanelTest::nothingFilledChangesNothing()
{
    setRange(kRangeFrom, kRangeTo);
    combo("txtTelNo")->setEditText(QStringLiteral("9876543210"));
    m_panel->search();
    VisitGridModel *model = m_panel->gridModel();
    // Only the two visits by this telephone in the range are listed.
    QCOMPARE(model->rowCount(), 2);

    // Middle name and company never restrict a search.
    combo("txtTelNo")->setEditText(QString());
    combo("txtVistMiddleName")->setEditText(QStringLiteral("S"));
    combo("txtVistCompany")->setEditText(QStringLiteral("Acme"));
    // No model reset means the search ran nothing at all, leaving both the rows and the typed
    // texts as they were.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    m_panel->search();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Rahul"));
    QCOMPARE(combo("txtVistMiddleName")->currentText(), QStringLiteral("S"));
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

void SearchPanelTest::failedSearchIsReportedAndKeepsTheGrid()
{
    setRange(kRangeFrom, kRangeTo);
    combo("txtVistFirstName")->setEditText(QStringLiteral("Priya"));
    m_panel->search();
    QCOMPARE(m_panel->gridModel()->rowCount(), 1);

    // Dropping dept_mast makes the next search's query fail.
    KEST_VERIFY_SQL(m_desk->database, QStringLiteral("drop table dept_mast"));
    combo("txtVistFirstName")->setEditText(QStringLiteral("Rahul"));
    m_panel->search();
    // Exactly one message is shown, with the desk's title and a text that starts with the failure
    // notice.
    QCOMPARE(m_desk->messenger.shown.size(), 1);
    QCOMPARE(m_desk->messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
    QVERIFY(
        m_desk->messenger.lastText().startsWith(QStringLiteral("The search could not be run.")));
    // A failed search leaves the previous result (Priya's visit) in the grid.
    QCOMPARE(m_panel->gridModel()->rowCount(), 1);
    QCOMPARE(m_panel->gridModel()->index(0, 0).data().toString(), QStringLiteral("Priya"));
}

void SearchPanelTest::refreshEmptiesFieldsAndBlanksGrid()
{
    setRange(kRangeFrom, kRangeTo);
    m_panel->open();
    combo("txtVistFirstName")->setEditText(QStringLiteral("Rahul"));
    m_panel->search();
    // Lists, names and employee boxes are filled so Refresh has something to empty.
    combo("txtVistMiddleName")->addItem(QStringLiteral("S"));
    combo("txtVistLastName")->setEditText(QStringLiteral("Sharma"));
    combo("txtVistCompany")->addItem(QStringLiteral("Acme"));
    edit("txtEmployeeId")->setText(QStringLiteral("E1"));
    edit("txtEmpFirstName")->setText(QStringLiteral("Anil"));

    QTest::mouseClick(field<QPushButton>("cmdSearchInformationRefresh"), Qt::LeftButton);

    for (const char *name :
         {"txtVistFirstName", "txtVistMiddleName", "txtVistLastName", "txtVistCompany", "txtTelNo"})
        QCOMPARE(combo(name)->currentText(), QString());
    // Refresh empties the middle-name and company lists, not just their text.
    QCOMPARE(combo("txtVistMiddleName")->count(), 0);
    QCOMPARE(combo("txtVistCompany")->count(), 0);
    for (const char *name :
         {"txtEmployeeId", "txtEmpFirstName", "txtEmpMiddleName", "txtEmpLastName", "txtempdept"})
        QCOMPARE(edit(name)->text(), QString());
    // Once per value, not once per visit.
    QCOMPARE(
        itemsOf(combo("txtVistFirstName")),
        (QStringList{QStringLiteral("D'Souza"), QStringLiteral("Priya"), QStringLiteral("Rahul")}));
    // The telephone list is refilled with the five distinct numbers.
    QCOMPARE(combo("txtTelNo")->count(), 5);
    VisitGridModel *model = m_panel->gridModel();
    // The grid keeps four blank rows with blank headings, and export is disabled until the next
    // search.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 0).data().toString(), QString());
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString());
    QVERIFY(!field<QPushButton>("cmdExportCsv")->isEnabled());
    // Refresh leaves the date range as it was.
    QCOMPARE(field<QDateEdit>("dtpFrom")->date(), kRangeFrom);
}

void SearchPanelTest::enterMovesThroughTheFields()
{
    const QList<QPair<const char *, const char *>> moves = {
        {"txtVistFirstName", "txtVistMiddleName"},
        {"txtVistMiddleName", "txtVistLastName"},
        {"txtVistLastName", "txtTelNo"},
        {"txtTelNo", "txtVistCompany"},
        {"txtVistCompany", "dtpFrom"}, // the address between them is never shown
        {"txtEmpFirstName", "txtEmpMiddleName"},
        {"txtEmpMiddleName", "txtEmpLastName"},
        {"txtEmpLastName", "txtEmployeeId"},
        {"txtEmployeeId", "txtempdept"},
    };
    // Each pair is one Enter press: focus into the first field, then check that the second one has
    // the focus.
    for (const auto &[from, to] : moves) {
        auto *widget = field<QWidget>(from);
        clickInto(widget);
        pressEnter(widget);
        // The name of the source field is printed when a move fails.
        QVERIFY2(field<QWidget>(to)->hasFocus(), from);
    }
    // Confirms that the address box skipped by the move is hidden.
    QVERIFY(!field<QWidget>("txtVistAddress")->isVisible());
}

void SearchPanelTest::exportWritesWhatTheGridShows()
{
    setRange(kRangeFrom, kRangeTo);
    combo("txtVistFirstName")->setEditText(QStringLiteral("D'Souza"));
    m_panel->search();
    // Written inside the test database's folder, so it is cleaned up along with it.
    const QString path = m_desk->database.folder() + QStringLiteral("/visits.csv");
    QVERIFY(m_panel->exportCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // CRLF line ends with a heading row first; fields holding a comma, a quote or a trailing space
    // are quoted, inner quotes are doubled, and empty names stay empty.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("Visitor First Name,Visitor Middle Name,Visitor Last Name,Tel.No.,"
                            "Company,Address,Emp First Name,Emp Middle Name,Emp Last Name,"
                            "Department,Purpose,Date,Time In,Time Out\r\n"
                            "D'Souza,,Pinto,9000000002,\"Delta, Ltd\",\"Flat \"\"2\"\"\",Sunita,,"
                            "Rao,Human Resources,\"Official \",02-03-2026,09:05:00,10:05:00\r\n"));
    QVERIFY(m_desk->messenger.shown.isEmpty());

    // A path in a folder that does not exist returns false and shows one message that names the
    // file.
    QVERIFY(
        !m_panel->exportCsv(m_desk->database.folder() + QStringLiteral("/no such folder/v.csv")));
    QCOMPARE(m_desk->messenger.shown.size(), 1);
    QVERIFY(m_desk->messenger.lastText().contains(QStringLiteral("v.csv")));
}

QTEST_MAIN(SearchPanelTest)
#include "tst_searchpanel.moc"
