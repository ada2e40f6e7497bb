// The visitor desk inside the main window: the menu commands that open the entry panel, and
// the road of one visit from login to time out.
#include "VisitorFixtures.h"
#include "app/MainWindow.h"
#include "gate/TimeOutPanel.h"
#include "support/TestDesk.h"
#include "visitors/GatePassWindow.h"
#include "visitors/ItemsFrame.h"
#include "visitors/VisitorEntryPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Builds a main window on a TestDesk, seeds staff and runs startUp in the constructor. The helpers
// reach widgets of the visitor entry panel by object name.
struct Desk
{
    TestDesk desk;
    // Built from desk.ctx, so it must stay declared after desk.
    MainWindow window{desk.ctx};

    Desk()
    {
        // Staff rows exist before startUp runs.
        seedStaff(desk.database);
        window.startUp();
    }
    void login(const QString &user)
    {
        // Sets a logged-in session for the user and calls onLoggedIn directly, without going
        // through the Login menu command.
        desk.ctx.session = Session{true, user};
        window.onLoggedIn();
    }
    // Both text helpers look up a QLineEdit by object name inside the entry panel.
    QString text(const char *name) const
    {
        return window.visitorEntryPanel()
            ->findChild<QLineEdit *>(QString::fromLatin1(name))
            ->text();
    }
    void setText(const char *name, const QString &value) const
    {
        window.visitorEntryPanel()
            ->findChild<QLineEdit *>(QString::fromLatin1(name))
            ->setText(value);
    }
    QString gatePassLabel() const
    {
        return window.visitorEntryPanel()
            ->findChild<QLabel *>(QStringLiteral("lblGatePassNum"))
            ->text();
    }
    // This button is expected to be enabled once a user is logged in.
    QPushButton *gatePassButton() const
    {
        return window.visitorEntryPanel()->findChild<QPushButton *>(
            QStringLiteral("cmdVisitorGatepassEntry"));
    }
};

} // namespace

class VisitorDeskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginOpensTheEntryPanel_data();
    void loginOpensTheEntryPanel();
    void theTwoMenuCommandsOpenThePanelTheirWay();
    void roadOfOneVisit();
};

// Each row gives a user and whether focus should land on the first-name field after login: CHIEF
// expects it there, DESK does not.
void VisitorDeskTest::loginOpensTheEntryPanel_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("focusOnFirstName");
    QTest::newRow("administrator") << QStringLiteral("CHIEF") << true;
    QTest::newRow("desk user") << QStringLiteral("DESK") << false;
}

void VisitorDeskTest::loginOpensTheEntryPanel()
{
    QFETCH(QString, user);
    QFETCH(bool, focusOnFirstName);
    Desk d;
    d.window.show();
    // The window must be active, or the focusWidget comparison at the end would not reflect the
    // login's focus choice.
    QApplication::setActiveWindow(&d.window);
    QVERIFY(QTest::qWaitForWindowActive(&d.window));
    // Fields left from before a logoff are emptied by the Login command, the date and time
    // come back with the login.
    d.setText("txtVisitorFirstName", QStringLiteral("Arun"));
    // Login empties leftover fields, including time in, before the new login fills the date and
    // time again.
    d.window.action(QStringLiteral("LoginMenu"))->trigger();
    QCOMPARE(d.text("txtVisitorFirstName"), QString());
    QCOMPARE(d.text("txtTimeIn"), QString());
    // The clock is set before login. Login reads it to fill time in as hh:mm:ss and the meeting
    // date as day/month/year with slashes.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 5, 0)));
    d.login(user);
    QVERIFY(d.window.visitorEntryPanel()->isVisible());
    QVERIFY(d.window.action(QStringLiteral("ToolsVist"))->isEnabled());
    QCOMPARE(d.text("txtTimeIn"), QStringLiteral("10:05:00"));
    QCOMPARE(d.text("txtMeetingDate"), QStringLiteral("02/03/2026"));
    // No visits are stored yet, so the first number shown is 1.
    QCOMPARE(d.gatePassLabel(), QStringLiteral("1"));
    QVERIFY(d.gatePassButton()->isEnabled());
    QLineEdit *first =
        d.window.visitorEntryPanel()->findChild<QLineEdit *>(QStringLiteral("txtVisitorFirstName"));
    QCOMPARE(QApplication::focusWidget() == first, focusOnFirstName);
}

void VisitorDeskTest::theTwoMenuCommandsOpenThePanelTheirWay()
{
    Desk d;
    d.login(QStringLiteral("CHIEF"));
    // One visit is stored behind the panel's back, so the label only changes when a command
    // re-reads the store.
    QVERIFY(VisitStore(d.desk.database.db()).issue(sampleVisit()).ok());
    d.setText("txtVisitorFirstName", QStringLiteral("Arun"));
    d.setText("txtVisitorcardno", QStringLiteral("0042"));
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 30, 0)));

    // "&Visitor Entry ": the date with hyphens, the number shown stays, the card number stays.
    d.window.action(QStringLiteral("ToolsVist"))->trigger();
    QVERIFY(!d.window.visitorEntryPanel()->isHidden());
    QCOMPARE(d.text("txtMeetingDate"), QStringLiteral("02-03-2026"));
    QCOMPARE(d.text("txtTimeIn"), QStringLiteral("10:30:00"));
    QCOMPARE(d.gatePassLabel(), QStringLiteral("1"));
    QCOMPARE(d.text("txtVisitorFirstName"), QString());
    QCOMPARE(d.text("txtVisitorcardno"), QStringLiteral("0042"));

    // "Visitor Information Entry": Refresh (next number, card number emptied), date with
    // slashes, and the time-out panel's time.
    d.window.action(QStringLiteral("ToolsTimeout"))->trigger();
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 0, 15)));
    d.window.action(QStringLiteral("VisitorInfo"))->trigger();
    QVERIFY(!d.window.visitorEntryPanel()->isHidden());
    QVERIFY(d.window.timeOutPanel()->isHidden());
    QCOMPARE(d.text("txtMeetingDate"), QStringLiteral("02/03/2026"));
    QCOMPARE(d.text("txtTimeIn"), QStringLiteral("11:00:15"));
    // Refresh re-reads the store, so the number moves from 1 to 2 and the card number is emptied.
    QCOMPARE(d.gatePassLabel(), QStringLiteral("2"));
    QCOMPARE(d.text("txtVisitorcardno"), QString());
    QCOMPARE(d.window.timeOutPanel()->findChild<QLineEdit *>(QStringLiteral("txttimeout"))->text(),
             QStringLiteral("11:00:15"));
}

// Fills and issues one pass with three items, checks the slip and Back, then times the visitor out
// with one item checked and checks the stored result.
void VisitorDeskTest::roadOfOneVisit()
{
    Desk d;
    d.window.show();
    d.login(QStringLiteral("CHIEF"));
    VisitorEntryPanel *entry = d.window.visitorEntryPanel();
    const auto choose = [&](const char *name, const QString &value) {
        entry->findChild<QComboBox *>(QString::fromLatin1(name))->setEditText(value);
    };
    d.setText("txtVisitorFirstName", QStringLiteral("Priya"));
    d.setText("txtVisitorLastName", QStringLiteral("Menon"));
    d.setText("txtCompany", QStringLiteral("Sunrise Traders"));
    d.setText("txtcontact", QStringLiteral("4842345678"));
    entry->findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))
        ->setPlainText(QStringLiteral("12 Lake Road"));
    d.setText("txtVisitorcardno", QStringLiteral("7"));
    // Index 1 is expected to show as "Personal" on the slip but to be stored as "Personal " with a
    // trailing space.
    entry->findChild<QComboBox *>(QStringLiteral("txtpurpose"))->setCurrentIndex(1);
    choose("txtDeptName", QStringLiteral("ADM"));
    choose("txtEmpFirst", QStringLiteral("Anita"));
    choose("txtEmpLast", QStringLiteral("Rao"));
    d.setText("txtEmail", QStringLiteral("anita.rao@example.com"));
    d.setText("txtDept", QStringLiteral("Administration"));
    d.setText("txtEmpID", QStringLiteral("E3"));

    // One answer of true is ready for the question that the gate-pass button leads to.
    d.desk.messenger.answers = {true};
    QTest::mouseClick(d.gatePassButton(), Qt::LeftButton);
    ItemsFrame *frame = entry->itemsFrame();
    QVERIFY(frame->isVisible());
    // Slots 0 to 2 get "Laptop", "Camera" and "Bag", with serials "S1" to "S3".
    for (int slot = 0; slot < 3; ++slot) {
        frame->itemField(slot)->setText(
            QStringList{QStringLiteral("Laptop"), QStringLiteral("Camera"), QStringLiteral("Bag")}
                .at(slot));
        frame->serialField(slot)->setText(QStringLiteral("S%1").arg(slot + 1));
    }
    frame->totalField()->setText(QStringLiteral("3"));
    // The items frame's OK is expected to open the slip as a top-level window and to hide the main
    // window.
    QTest::mouseClick(frame->okButton(), Qt::LeftButton);

    // While the slip shows, the main window is hidden; Back brings it back.
    GatePassWindow *slip = entry->slipWindow();
    QVERIFY(slip && slip->isVisible());
    QVERIFY(slip->isWindow());
    QVERIFY(!d.window.isVisible());
    QCOMPARE(slip->slip().purpose, QStringLiteral("Personal"));
    slip->back();
    QVERIFY(!slip->isVisible());
    QVERIFY(d.window.isVisible());
    QVERIFY(entry->isVisible());

    // The visitor leaves with the camera.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(15, 30, 0)));
    d.window.action(QStringLiteral("ToolsTimeout"))->trigger();
    TimeOutPanel *timeOut = d.window.timeOutPanel();
    QVERIFY(timeOut->isVisible());
    // Only the pass just issued is open, so the list holds one entry.
    QCOMPARE(timeOut->passList()->count(), 1);
    timeOut->passList()->setCurrentIndex(0);
    QCOMPARE(timeOut->itemBoxes().size(), 3);
    // Box 1 is the second item, the camera.
    timeOut->itemBoxes().at(1)->setChecked(true);
    QTest::mouseClick(timeOut->findChild<QPushButton *>(QStringLiteral("cmdVisitorTimeouOk")),
                      Qt::LeftButton);

    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QCOMPARE(visits.size(), 1);
    QCOMPARE(visits.at(0).purpose, QStringLiteral("Personal "));
    QCOMPARE(visits.at(0).employeeId, QStringLiteral("E3"));
    QCOMPARE(visits.at(0).timeOut, QTime(15, 30, 0));
    QCOMPARE(visits.at(0).itemQuantity.toInt(), 3);
    // Each stored entry reads serial/item/total. The checked camera, S2, is absent, leaving
    // S1/Laptop/3 and S3/Bag/3.
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("S1/Laptop/3"), QStringLiteral("S3/Bag/3")}));
    // Opening the time-out panel again lists no passes, since the only open pass has been timed
    // out.
    d.window.action(QStringLiteral("ToolsTimeout"))->trigger();
    QCOMPARE(timeOut->passList()->count(), 0);
}

QTEST_MAIN(VisitorDeskTest)
#include "tst_visitordesk.moc"
