// Admin > Audit Trail as the administrator uses it: the filters typed and chosen, Verify
// clicked before and after an entry was edited in the database, and the entries listed sent
// to a report window for CSV.
#include "app/MainWindow.h"
#include "audit/AuditTrail.h"
#include "reports/AuditTrailWindow.h"
#include "reports/ReportWindow.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The administrator's user name. It is the acting user and the subject of the Login entry, and it
// is also the session user when the main window logs in.
const QString kChief = QStringLiteral("CHIEF");

// Turns a brace list of UTF-8 literals into a QStringList, so that expected grid columns can be
// written in one line inside QCOMPARE.
QStringList texts(std::initializer_list<const char *> cells)
{
    QStringList list;
    for (const char *cell : cells)
        list << QString::fromUtf8(cell);
    return list;
}

// Pairs a fresh test desk with the audit trail window opened over its context. open() gives the
// window a null parent, so the destructor deletes it.
struct TrailDesk
{
    TestDesk desk;
    // Stays null until open() runs. Deleting null is harmless, so a test that fails before opening
    // still cleans up.
    AuditTrailWindow *window = nullptr;

    ~TrailDesk() { delete window; }

    // Records five entries in a fixed order on desk "front", so they are numbered 1 to 5. GUARD1
    // made entries 2 and 4. Entries 3 and 5 both have subject "8", but only entry 3 is a pass.
    // Returns false at the first failed record, and the caller's QVERIFY then stops before the
    // window opens.
    bool seed()
    {
        // The second argument is the desk name, which the grid shows as "front" for every seeded
        // entry.
        const AuditTrail trail(desk.ctx.db, QStringLiteral("front"));
        const QList<AuditEvent> events = {
            {kChief, AuditAction::Login, kChief, {}},
            {QStringLiteral("GUARD1"), AuditAction::PassIssued, QStringLiteral("7"), {}},
            {QStringLiteral("GUARD2"), AuditAction::PassIssued, QStringLiteral("8"), {}},
            {QStringLiteral("GUARD1"), AuditAction::TimeOut, QStringLiteral("7"),
             QStringLiteral("number typed")},
            {kChief, AuditAction::UserCreated, QStringLiteral("8"), {}}, // a user named 8
        };
        for (const AuditEvent &event : events) {
            if (!trail.record(event).ok())
                return false;
        }
        return true;
    }
    bool open()
    {
        // Opens over the same context the seed wrote to, so the grid lists those entries. The wait
        // for exposure makes sure later key and mouse events reach a window that is shown.
        window = openAuditTrail(desk.ctx, nullptr);
        return QTest::qWaitForWindowExposed(window);
    }
    // Finds a child widget of type W by its object name, which is how the window's filters and
    // buttons are reached.
    template<typename W>
    W *field(const char *name) const
    {
        return window->findChild<W *>(QString::fromLatin1(name));
    }
    void click(const char *button) { clickInto(field<QPushButton>(button)); }
    // Reads one grid column top to bottom as text, giving an empty list when there are no rows.
    // The tests use column 0 for the entry number, 2 for the desk, 4 for the action and 6 for the
    // details.
    QStringList column(int column) const
    {
        QStringList cells;
        const QTableWidget *grid = window->grid();
        for (int row = 0; row < grid->rowCount(); ++row)
            cells << grid->item(row, column)->text();
        return cells;
    }
    // Empties the text field holding the focus as the user does: select all, Delete.
    void emptyFocusField()
    {
        // The keys go to the window, so they act on whichever widget has focus. Callers empty a
        // filter before moving to the next, so the old filter stops narrowing the list.
        pressKey(window, Qt::Key_A, Qt::ControlModifier);
        pressDelete(window);
    }
};

} // namespace

class AuditTrailWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theAdministratorOpensItFromTheAdminMenu();
    void listsEveryEntryAtFirst();
    void filtersTypedAndChosen();
    void everyActionCanBeChosen();
    void verifyNamesTheEntryEdited();
    void reportExportsTheEntriesListed();
};

// Drives the real main window. It starts up, logs in an administrator session, opens the Admin
// menu with the mouse, then picks the item by its T mnemonic.
void AuditTrailWindowTest::theAdministratorOpensItFromTheAdminMenu()
{
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    MainWindow main(desk.ctx);
    main.startUp();
    // The session is set before onLoggedIn so that the log-in step sees it.
    desk.ctx.session = Session{true, kChief};
    main.onLoggedIn();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The single Login entry is written after the window is up, so the trail window opened later
    // must list exactly one row.
    QVERIFY(AuditTrail(desk.ctx.db).record({kChief, AuditAction::Login, kChief, {}}).ok());

    // A click on Admin in the menu bar, then the item's mnemonic in the menu that opens.
    QMenuBar *bar = main.menuBar();
    QAction *admin = main.action(QStringLiteral("AdminMenu"));
    QVERIFY(admin && admin->isEnabled());
    // The click goes to the bar's top-level window at the centre of the Admin item, mapped from
    // bar coordinates to main window coordinates.
    QTest::mouseClick(windowOf(bar), Qt::LeftButton, Qt::NoModifier,
                      bar->mapTo(&main, bar->actionGeometry(admin).center()));
    QMenu *menu = admin->menu();
    // QTRY_VERIFY processes events while polling, because the menu opens only after the click has
    // been handled.
    QTRY_VERIFY(menu->isVisible());
    pressKey(menu, Qt::Key_T);

    AuditTrailWindow *window = nullptr;
    // The assignment sits inside QTRY_VERIFY, so the child lookup repeats until the window exists.
    QTRY_VERIFY((window = main.findChild<AuditTrailWindow *>()) != nullptr);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->grid()->rowCount(), 1);
}

void AuditTrailWindowTest::listsEveryEntryAtFirst()
{
    TrailDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.seed());
    QVERIFY(d.open());
    QCOMPARE(d.window->objectName(), QStringLiteral("AuditTrailWindow"));
    // With no filter, the entries are listed in recording order, numbered from 1.
    QCOMPARE(d.column(0), texts({"1", "2", "3", "4", "5"}));
    QCOMPARE(d.column(2), QStringList(5, QStringLiteral("front")));
    // Actions are shown by their readable names.
    QCOMPARE(d.column(4),
             texts({"login", "pass issued", "pass issued", "time out", "user created"}));
    // Row index 3 is the fourth entry, the only one recorded with details.
    QCOMPARE(d.column(6).at(3), QStringLiteral("number typed"));
}

// Applies the filters one after another on one window. The text fields are emptied between steps,
// but the action choice stays, so the date step still filters on time out.
void AuditTrailWindowTest::filtersTypedAndChosen()
{
    TrailDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.seed());
    QVERIFY(d.open());

    // A user, whatever the letter case; Enter lists.
    clickInto(d.field<QLineEdit>("txtAuditUser"));
    typeKeys(d.window, QStringLiteral("guard1"));
    pressEnter(d.window);
    // Typing "guard1" in lower case still lists GUARD1's entries 2 and 4, so the user filter
    // ignores letter case.
    QCOMPARE(d.column(0), texts({"2", "4"}));

    // A pass number: the entries about pass 8, not the user named 8.
    d.emptyFocusField();
    clickInto(d.field<QLineEdit>("txtAuditPassNumber"));
    typeKeys(d.window, QStringLiteral("8"));
    pressEnter(d.window);
    // Entry 5 also has subject "8", but as a created user, so only entry 3 is listed. A subject
    // that merely equals the typed number is not enough to match.
    QCOMPARE(d.column(0), texts({"3"}));

    // An action chosen from the list with the arrow keys, then Show clicked.
    d.emptyFocusField();
    clickInto(d.field<QComboBox>("cboAuditAction"));
    // The index is looked up rather than written in, so the key presses still land on time out if
    // the list changes. The test expects every action at an index above 0.
    const int timeOut =
        d.field<QComboBox>("cboAuditAction")->findText(auditActionName(AuditAction::TimeOut));
    QVERIFY(timeOut > 0);
    // Each Down press moves the combo one item on from the item shown when the window opened.
    for (int i = 0; i < timeOut; ++i)
        pressKey(d.window, Qt::Key_Down);
    d.click("cmdAuditShow");
    // Only entry 4 is a time out, and the pass field was emptied above, so it no longer narrows
    // the list.
    QCOMPARE(d.column(0), texts({"4"}));

    // The last day set before the entries' day: none.
    clickInto(d.field<QDateEdit>("dtpAuditTo"));
    // Down lowers the focused section of the date edit, putting the last day before the day the
    // entries were recorded.
    pressKey(d.window, Qt::Key_Down);
    d.click("cmdAuditShow");
    QCOMPARE(d.window->grid()->rowCount(), 0);
    // An empty result is an empty grid with no message shown.
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

// No seeding is needed, because the combo's actions are there even with an empty trail.
void AuditTrailWindowTest::everyActionCanBeChosen()
{
    TrailDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.open());
    auto *actions = d.field<QComboBox>("cboAuditAction");
    // The first action the trail declares, one of the watch list, and the last.
    for (const AuditAction action :
         {AuditAction::Login, AuditAction::WatchListOverridden, AuditAction::ExpectedVisitsMissed})
        QVERIFY2(actions->findText(auditActionName(action)) > 0,
                 qPrintable(auditActionName(action)));
}

// Verify runs three times: on the intact trail, after entry 4's user is rewritten in place, and
// after entry 2 is deleted. Each click adds one message to the messenger's shown list.
void AuditTrailWindowTest::verifyNamesTheEntryEdited()
{
    TrailDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.seed());
    QVERIFY(d.open());

    d.click("cmdAuditVerify");
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("The audit trail is intact: 5 entries verified.")});

    // On PostgreSQL, user triggers on the audit table are disabled so that the direct update and
    // delete below reach the rows.
    if (d.desk.database.backend() == Backend::PostgreSQL)
        QVERIFY(
            d.desk.database.exec(QStringLiteral("alter table kest_audit disable trigger user")));
    // Entry 4's stored hash is left as it was while its user changes, so Verify must find that
    // content and hash no longer agree.
    QVERIFY(d.desk.database.exec(
        QStringLiteral("update kest_audit set user_name = 'GUARD2' where seq = 4")));
    d.click("cmdAuditVerify");
    // Two messages so far: the earlier intact one and this warning.
    QCOMPARE(d.desk.messenger.shown.size(), 2);
    QCOMPARE(d.desk.messenger.shown.last().text,
             QStringLiteral("Entry 4 was changed: its content no longer gives its hash."));
    QCOMPARE(d.desk.messenger.shown.last().icon, MessageIcon::Warning);

    // After this delete, the last message names entry 2, the earlier of the two faults, even
    // though entry 4 is still altered.
    QVERIFY(d.desk.database.exec(QStringLiteral("delete from kest_audit where seq = 2")));
    d.click("cmdAuditVerify");
    QCOMPARE(d.desk.messenger.shown.last().text,
             QStringLiteral("Entry 2 was removed: the trail goes on without it."));
}

// Only pass 7 is listed before Report is clicked. The CSV then holds entries 2 and 4 alone, which
// shows the report takes the listed entries, not the whole trail.
void AuditTrailWindowTest::reportExportsTheEntriesListed()
{
    TrailDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.seed());
    QVERIFY(d.open());
    clickInto(d.field<QLineEdit>("txtAuditPassNumber"));
    typeKeys(d.window, QStringLiteral("7"));
    pressEnter(d.window);

    d.click("cmdAuditReport");
    ReportWindow *report = d.window->lastReportWindow();
    QVERIFY(report);
    QCOMPARE(report->objectName(), QStringLiteral("AuditTrailReport"));
    const QString csv = d.desk.settingsDir.filePath(QStringLiteral("audit.csv"));
    QVERIFY(report->exportCsv(csv));
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // Lines end in CRLF, and SkipEmptyParts drops the empty piece after the last line ending.
    const QStringList lines =
        QString::fromUtf8(exported.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line plus entries 2 and 4.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("No.,Time,Desk,User,Action,Subject,Details"));
    // Only the start and end of each line are checked, so the time column between them is not
    // compared.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("2,")), qPrintable(lines.at(1)));
    // Entry 2 has no details, so its line ends in an empty field after the last comma.
    QVERIFY2(lines.at(1).endsWith(QStringLiteral(",front,GUARD1,pass issued,7,")),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(QStringLiteral(",front,GUARD1,time out,7,number typed")),
             qPrintable(lines.at(2)));
    // Exporting shows no message.
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

QTEST_MAIN(AuditTrailWindowTest)
#include "tst_audittrailwindow.moc"
