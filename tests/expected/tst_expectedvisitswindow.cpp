// Tools > Expected Visitors driven as the desk does: a visit announced with the keyboard,
// changed and cancelled; a file imported with its bad lines shown first; the visits of days
// gone by made no-shows when the window opens.
#include "expected/ExpectedVisitStore.h"
#include "expected/ExpectedVisitsWindow.h"
#include "support/Keyboard.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The user the desk's session names; the grid's last column shows it as the one who announced a
// visit made at this window.
const QString kDeskUser = QStringLiteral("DESK1");

// Fixture for one test: a TestDesk seeded with employees E001 (no middle name) and E002 (middle
// name K), a session for kDeskUser, and the window once open() has run. The window has no parent,
// so the destructor deletes it.
struct WindowDesk
{
    TestDesk desk;
    ExpectedVisitsWindow *window = nullptr;

    WindowDesk()
    {
        SeedData seed(desk.database);
        seed.employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                      QStringLiteral("Rao"), QStringLiteral("FIN"))
            .employee(QStringLiteral("E002"), QStringLiteral("Bina"), QStringLiteral("K"),
                      QStringLiteral("Shah"), QStringLiteral("ADM"));
        QVERIFY(desk.database.ok() && seed.ok());
        // The session is set after seeding and before open(), so the window sees this user from
        // the start.
        desk.ctx.session = Session{true, kDeskUser};
    }
    ~WindowDesk() { delete window; }

    void open()
    {
        // The window is made active and awaited so that keys sent later reach its focused widget.
        window = openExpectedVisits(desk.ctx, nullptr);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // Looks a child up by objectName and type; it is QLineEdit unless given, and findChild yields
    // nullptr when no child matches both.
    template<typename T = QLineEdit>
    T *field(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    // Texts of every column of grid row `at`, left to right; each cell of the row must hold an
    // item, since item() is dereferenced without a check.
    QStringList row(int at) const
    {
        auto *grid = field<QTableWidget>("grdExpectedVisits");
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells << grid->item(at, column)->text();
        return cells;
    }
    void click(const char *button) const
    {
        QTest::mouseClick(field<QPushButton>(button), Qt::LeftButton);
    }
    // Reads the table behind the window, in visit_id order, so the first visit announced is row 0;
    // index 5 is the source and 6 the state, as the tests read them.
    QList<QStringList> stored() const
    {
        return desk.database.rows(QStringLiteral(
            "select first_name, last_name, emp_id, purpose, expected_on, source, state, note "
            "from kest_expected_visit order by visit_id"));
    }
};

// The click gives the field focus first, so the typed keys land in it.
void typeInto(QWidget *field, const QString &text)
{
    clickInto(field);
    typeKeys(field, text);
}

// Writes `content` to visits.csv inside `dir` and returns its path, or an empty string if the file
// cannot be opened. The file lasts only as long as `dir`.
QString fileWith(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("visits.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

} // namespace

class ExpectedVisitsWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void visitIsAnnouncedChangedAndCancelled();
    void refusedVisitIsSaidAndNotStored();
    void fileImport_data();
    void fileImport();
    void openingMakesYesterdaysVisitsNoShows();
};

void ExpectedVisitsWindowTest::visitIsAnnouncedChangedAndCancelled()
{
    WindowDesk d;
    d.open();
    auto *grid = d.field<QTableWidget>("grdExpectedVisits");
    // Nothing is announced yet, so nothing is chosen and Change stays disabled.
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(!d.field<QPushButton>("cmdExpectedChange")->isEnabled());

    typeInto(d.field("txtExpectedFirstName"), QStringLiteral("Priya"));
    // Two Tabs move the focus from the first name past the empty middle name, so the keys typed
    // into the window fill the last name, apostrophe included.
    pressTab(d.field("txtExpectedFirstName"));
    pressTab(d.field("txtExpectedMiddleName"));
    typeKeys(d.window, QStringLiteral("O'Brien"));
    typeInto(d.field("txtExpectedCompany"), QStringLiteral("Acme Ltd"));
    auto *host = d.field<QComboBox>("cboExpectedHost");
    // Hosts read "first [middle] last (id, department)", and E001 comes first; one Down arrow
    // picks E002.
    QCOMPARE(host->itemText(0), QStringLiteral("Anil Rao (E001, FIN)"));
    clickInto(host);
    pressKey(host, Qt::Key_Down);
    QCOMPARE(host->currentText(), QStringLiteral("Bina K Shah (E002, ADM)"));
    typeInto(d.field("txtExpectedNote"), QStringLiteral("Parking B"));
    // The spy starts just before Add, so it counts only what Add and the later Change emit.
    QSignalSpy announced(d.window, &ExpectedVisitsWindow::visitsAnnounced);
    d.click("cmdExpectedAdd");

    QCOMPARE(d.desk.messenger.shown.size(), 0);
    QCOMPARE(grid->rowCount(), 1);
    // The new visit is handed on for its invitation; a change later is not.
    QCOMPARE(announced.size(), 1);
    // The signal carries the new visit's ids as a list; here it holds the one visit_id in the
    // table.
    QCOMPARE(announced.first().first().value<QList<qint64>>(),
             QList<qint64>{d.desk.database
                               .scalar(QStringLiteral("select visit_id from "
                                                      "kest_expected_visit"))
                               .toLongLong()});
    // The grid shows the day as dd-MM-yyyy and the host without the middle initial ("Bina Shah",
    // while the list showed "Bina K Shah"). The last column is kDeskUser.
    QCOMPARE(d.row(0),
             (QStringList{QStringLiteral("02-03-2026"), QString(), QStringLiteral("Priya"),
                          QStringLiteral("O'Brien"), QStringLiteral("Acme Ltd"),
                          QStringLiteral("Bina Shah"), QStringLiteral("expected"), QString(),
                          kDeskUser}));
    // The new visit is the one chosen, ready to change.
    QVERIFY(d.field<QPushButton>("cmdExpectedChange")->isEnabled());
    QCOMPARE(d.field("txtExpectedNote")->text(), QStringLiteral("Parking B"));

    clickInto(d.field("txtExpectedNote"));
    // Typed after the existing note, so the stored note becomes "Parking B, gate 2".
    typeKeys(d.window, QStringLiteral(", gate 2"));
    d.click("cmdExpectedChange");
    // Change emits nothing, so the count stays at 1.
    QCOMPARE(announced.size(), 1);
    // The store keeps the host's id, the purpose "Official" left as it was, the ISO day and "desk"
    // as the source.
    QCOMPARE(d.stored(),
             (QList<QStringList>{
                 {QStringLiteral("Priya"), QStringLiteral("O'Brien"), QStringLiteral("E002"),
                  QStringLiteral("Official"), QStringLiteral("2026-03-02"), QStringLiteral("desk"),
                  QStringLiteral("expected"), QStringLiteral("Parking B, gate 2")}}));

    // The messenger answers the confirmation with no, so the visit stays expected.
    d.desk.messenger.answers = {false};
    d.click("cmdExpectedCancel");
    QCOMPARE(d.desk.messenger.lastText(),
             QStringLiteral("Cancel the visit of Priya O'Brien on 02-03-2026?"));
    QCOMPARE(d.stored().at(0).at(6), QStringLiteral("expected"));
    // A yes cancels the visit in the table and in the grid. With the visit cancelled, both Change
    // and Cancel are disabled.
    d.desk.messenger.answers = {true};
    d.click("cmdExpectedCancel");
    QCOMPARE(d.stored().at(0).at(6), QStringLiteral("cancelled"));
    QCOMPARE(d.row(0).at(6), QStringLiteral("cancelled"));
    QVERIFY(!d.field<QPushButton>("cmdExpectedChange")->isEnabled());
    QVERIFY(!d.field<QPushButton>("cmdExpectedCancel")->isEnabled());
}

void ExpectedVisitsWindowTest::refusedVisitIsSaidAndNotStored()
{
    WindowDesk d;
    d.open();
    // Only a first name is given; the last name's check refuses the visit, and the table stays
    // empty.
    typeInto(d.field("txtExpectedFirstName"), QStringLiteral("Priya"));
    d.click("cmdExpectedAdd");
    QCOMPARE(d.desk.messenger.lastText(),
             QStringLiteral("The visit is not stored: the last name is missing, longer than 25 "
                            "characters or a number."));
    QVERIFY(d.stored().isEmpty());
}

void ExpectedVisitsWindowTest::fileImport_data()
{
    // answers are the replies, in order, to the questions the window asks; said is the whole text
    // of the first message; stored is the number of visits expected in the table.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("said"); // the first message box
    QTest::addColumn<int>("stored");

    const QByteArray header = "first_name,last_name,host,purpose,date\n";
    const QByteArray good = "Priya,Menon,E001,Official,2026-03-02\nAna,Ruiz,E002,Personal,"
                            "2026-03-04\n";
    const QByteArray bad = "Tom,,E001,Official,2026-03-02\nLee,Wong,E404,Official,2026-03-02\n";
    const QString listed =
        QStringLiteral("2 of the file's lines cannot be taken:\n"
                       "Line 4: the last name is missing, longer than 25 characters or a number\n"
                       "Line 5: the host is no employee's id");
    // No bad line means no question: the first message only reports the count, and answers stays
    // empty.
    QTest::newRow("every line good: all stored")
        << header + good << QList<bool>{} << QStringLiteral("2 expected visits were stored.") << 2;
    // With good and bad lines, the list of refusals ends in a question, and the one answer in
    // answers decides whether the 2 good lines are stored.
    QTest::newRow("bad lines, the desk takes the good ones")
        << header + good + bad << QList<bool>{true}
        << listed + QStringLiteral("\n\nStore the 2 good lines and leave out the bad ones?") << 2;
    QTest::newRow("bad lines, the desk declines")
        << header + good + bad << QList<bool>{false}
        << listed + QStringLiteral("\n\nStore the 2 good lines and leave out the bad ones?") << 0;
    // Only bad lines means nothing to keep and no question. The same two lines are now numbered 2
    // and 3, and the message ends with "Nothing was stored."
    QTest::newRow("only bad lines")
        << header + bad << QList<bool>{}
        << QStringLiteral("2 of the file's lines cannot be taken:\n"
                          "Line 2: the last name is missing, longer than 25 characters or a "
                          "number\n"
                          "Line 3: the host is no employee's id\n"
                          "Nothing was stored.")
        << 0;
}

void ExpectedVisitsWindowTest::fileImport()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, said);
    QFETCH(int, stored);

    WindowDesk d;
    d.open();
    QTemporaryDir dir;
    const QString path = fileWith(dir, content);
    QVERIFY(!path.isEmpty());
    d.desk.messenger.answers = answers;
    QSignalSpy announced(d.window, &ExpectedVisitsWindow::visitsAnnounced);
    // importFile is called with the path directly, without going through a file dialog.
    d.window->importFile(path);
    QVERIFY(!d.desk.messenger.shown.isEmpty());
    QCOMPARE(d.desk.messenger.shown.first().text, said);
    QCOMPARE(d.stored().size(), stored);
    // The visits stored are handed on for their invitations, all at once.
    QCOMPARE(announced.size(), stored > 0 ? 1 : 0);
    if (stored > 0)
        QCOMPARE(announced.first().first().value<QList<qint64>>().size(), stored);
    QCOMPARE(d.field<QTableWidget>("grdExpectedVisits")->rowCount(), stored);
    // Imported visits carry the source "file"; those added by hand carry "desk".
    for (const QStringList &visit : d.stored())
        QCOMPARE(visit.at(5), QStringLiteral("file"));
}

void ExpectedVisitsWindowTest::openingMakesYesterdaysVisitsNoShows()
{
    WindowDesk d;
    const QDate today = d.desk.clock.today();
    // Both visits go in through the store before the window opens, so only the opening can change
    // their state.
    const ExpectedVisitStore store(d.desk.ctx.db, kDeskUser);
    ExpectedVisit visit;
    visit.firstName = QStringLiteral("Priya");
    visit.lastName = QStringLiteral("Menon");
    visit.employeeId = QStringLiteral("E001");
    visit.purpose = QStringLiteral("Official");
    visit.date = today.addDays(-1);
    QVERIFY(store.announce(visit, today.addDays(-3)).ok());
    visit.date = today;
    QVERIFY(store.announce(visit, today.addDays(-3)).ok());
    // Opening turns yesterday's expected visit into a no-show and leaves today's expected; rows
    // come back in visit_id order, yesterday's first.
    d.open();
    QCOMPARE(d.stored().at(0).at(6), QStringLiteral("no-show"));
    QCOMPARE(d.stored().at(1).at(6), QStringLiteral("expected"));
    // The list starts today.
    QCOMPARE(d.field<QTableWidget>("grdExpectedVisits")->rowCount(), 1);
}

QTEST_MAIN(ExpectedVisitsWindowTest)
#include "tst_expectedvisitswindow.moc"
