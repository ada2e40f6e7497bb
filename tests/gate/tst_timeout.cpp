// The time-out panel: today's open passes, the items of the chosen pass, "OK" and its checks.
#include "audit/AuditTrail.h"
#include "desk/Titles.h"
#include "gate/ItemsNotReturned.h"
#include "gate/RollCall.h"
#include "gate/TimeOutPanel.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/PassCode.h"
#include "visitors/VisitorFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// desk is declared before panel, so it is built first and panel gets a desk.ctx that is already
// constructed; swapping the two members would hand the panel an unbuilt context.
struct TimeOutDesk
{
    TestDesk desk;
    TimeOutPanel panel{desk.ctx};

    // Each call makes a new VisitStore on the same database, so writes through one are seen by the
    // panel and by the next call.
    VisitStore store() const { return VisitStore(desk.database.db()); }
    // The pass numbers in the combo box in their listed order, which shows both duplicates and the
    // order in which scanned passes are appended.
    QStringList listed() const
    {
        QStringList all;
        for (int i = 0; i < panel.passList()->count(); ++i)
            all << panel.passList()->itemText(i);
        return all;
    }
    void choose(const QString &number) const
    {
        // findText gives -1 when the number is not listed, and setCurrentIndex(-1) then leaves no
        // pass chosen.
        panel.passList()->setCurrentIndex(panel.passList()->findText(number));
    }
    // Pairs each item box with its label and writes them as box text, a slash, then label text.
    // The box text holds the serial with & doubled, so "A&B" reads "A&&B" and is not taken as a
    // shortcut mark.
    QStringList boxes() const
    {
        QStringList all;
        const auto shown = panel.itemBoxes();
        for (QCheckBox *box : shown) {
            // The label's object name is the box's name with "Check1" replaced by "Label4". A box
            // without such a label would give a null pointer here.
            const auto *label = panel.findChild<QLabel *>(
                box->objectName().replace(QStringLiteral("Check1"), QStringLiteral("Label4")));
            all << box->text() + QLatin1Char('/') + label->text();
        }
        return all;
    }
    // "&Time Out": the panel shows, ready for the keyboard, the focus in the pass field.
    bool open()
    {
        panel.open();
        // True only when the panel is the active window and the pass combo has the focus, so keys
        // from a scanner would land in the pass field.
        return QTest::qWaitForWindowActive(&panel)
            && QApplication::focusWidget() == panel.passList();
    }
    // What a scanner does: types the code into the field with the focus, then Enter.
    void typeAndEnter(const QString &text) const
    {
        // Keys go to whatever widget has the focus, as a scanner's would, so this depends on
        // open() having put the focus on the pass field.
        typeKeys(&panel, text);
        pressEnter();
    }
    void pressEnter() const { kest::test::pressEnter(&panel); }
    // The guard's mouse on an item's box.
    void clickBox(int i) const
    {
        QCheckBox *box = panel.itemBoxes().at(i);
        // The click goes to a point over the indicator at the box's left edge. QCheckBox toggles
        // only on hits over its indicator or text, and the default centre point of a wide box can
        // miss both.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    QString siteCode(qint64 number) const
    {
        // The signed code this database prints for the pass number, the same input a scan of the
        // visitor's slip would type.
        return PassCode::ofDatabase(desk.database.db()).value.payloadFor(number);
    }
    QList<bool> ticks() const
    {
        // Whether each shown item box is ticked, in display order.
        QList<bool> all;
        const auto shown = panel.itemBoxes();
        for (QCheckBox *box : shown)
            all << box->isChecked();
        return all;
    }
    void pressOk() const
    {
        // Presses the panel's OK button by its object name.
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdVisitorTimeouOk")),
                          Qt::LeftButton);
    }
};

} // namespace

// Every slot builds a fresh TimeOutDesk, so passes and messages never carry over from one test to
// the next.
class TimeOutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsTodaysOpenPassesOnce();
    void choosingAPassShowsOneBoxPerItem();
    void okClosesThePassAndRemovesOnlyTheTickedItem();
    void okOnTheSecondOfTwoPassesClosesThatOneOnly();
    void okWithoutAPassWritesNothing();
    void scannedCodeClosesAnOpenPassOfAnyDay();
    void aProvisionalPassIsFoundUnderItsRealNumber();
    void okOnATypedPassShowsItsItemsFirst_data();
    void okOnATypedPassShowsItsItemsFirst();
    void enterOnAPassThatCannotLeaveSaysWhy_data();
    void enterOnAPassThatCannotLeaveSaysWhy();
    void itemsLeftOnSiteAreListedUntilALaterScanClearsThem();
};

void TimeOutTest::listsTodaysOpenPassesOnce()
{
    TimeOutDesk d;
    QVERIFY(d.open());
    // With no passes issued, the list is empty.
    QCOMPARE(d.listed(), QStringList());

    // A pass from the day before, a pass for today, and a third that is timed out at once. Only
    // pass 2 qualifies as both today's and open.
    VisitEntry yesterday = sampleVisit();
    yesterday.meetingDate = QDate(2026, 3, 1);
    QVERIFY(d.store().issue(yesterday).ok()); // 1
    QVERIFY(d.store().issue(sampleVisit()).ok()); // 2
    QVERIFY(d.store().issue(sampleVisit()).ok()); // 3, gone already
    QVERIFY(!d.store().recordTimeOut(3, QTime(9, 40), {}).error.isValid());
    // The clock is set after the passes are issued. The list follows the clock's day, and the time
    // and date fields take the clock's value.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(16, 20, 5)));
    QVERIFY(d.open());
    // Opened twice in a row, the panel still lists pass 2 only once, so each open rebuilds the
    // list.
    QVERIFY(d.open());
    QCOMPARE(d.listed(), QStringList{QStringLiteral("2")});
    // Nothing is chosen at first, so a pass has to be picked or scanned.
    QCOMPARE(d.panel.passList()->currentIndex(), -1);
    // The time is the clock's to the second. The exit date field is in month-day-year order,
    // unlike the day-month-year in the roll call's heading.
    QCOMPARE(d.panel.findChild<QLineEdit *>(QStringLiteral("txttimeout"))->text(),
             QStringLiteral("16:20:05"));
    QCOMPARE(d.panel.findChild<QLineEdit *>(QStringLiteral("txtExitDate"))->text(),
             QStringLiteral("03-02-2026"));
    // The heading text ends with a trailing space.
    QCOMPARE(d.panel.headingLabel()->text(), QStringLiteral("OUT TIME "));
}

void TimeOutTest::choosingAPassShowsOneBoxPerItem()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(d.store().issue(sampleVisit()).ok());
    // Three items stored for pass 1, with a total of 3 kept on each item row.
    QVERIFY(!d.store()
                 .storeItems(1,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("A&B"), QStringLiteral("Charger")},
                              {QString(), QStringLiteral("Bag")}},
                             3)
                 .error.isValid());
    // A fourth row, as older files hold after a second "Ok".
    KEST_VERIFY_SQL(d.desk.database,
                    QStringLiteral("insert into itemdetail (gatepass_no, item1, item1SrNo, "
                                   "totNoItem) values (?, ?, ?, ?)"),
                    {1, QStringLiteral("K9"), QStringLiteral("Keys"), 3});
    // Three empty slots and a total of zero leave pass 2 with nothing to tick.
    QVERIFY(!d.store().storeItems(2, {{}, {}, {}}, 0).error.isValid());
    QVERIFY(d.open());

    d.choose(QStringLiteral("1"));
    // The fourth row written straight into the table shows as a box too. The first column written
    // there ("K9") is the one shown as the serial, before the slash.
    QCOMPARE(d.boxes(),
             (QStringList{QStringLiteral("SN-1/Laptop"), QStringLiteral("A&&B/Charger"),
                          QStringLiteral("/Bag"), QStringLiteral("K9/Keys")}));
    // The bag has no serial number to take it off the pass by.
    QVERIFY(!d.panel.itemBoxes().at(2)->isEnabled());

    // A pass whose slots were left empty has no items to tick.
    d.choose(QStringLiteral("2"));
    // Choosing another pass replaces the boxes of the first.
    QCOMPARE(d.boxes(), QStringList());
}

void TimeOutTest::okClosesThePassAndRemovesOnlyTheTickedItem()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(!d.store()
                 .storeItems(1,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {QStringLiteral("B-2"), QStringLiteral("Bag")}},
                             3)
                 .error.isValid());
    QVERIFY(d.open());
    d.choose(QStringLiteral("1"));
    // A pass chosen from the list starts with its boxes unticked; this ticks the camera alone.
    d.clickBox(1);
    // The visitor leaves at 17:05:40, long after the panel was opened.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(17, 5, 40)));
    // The time out recorded is the clock's at the moment OK is pressed, not at the moment the
    // panel opened.
    d.pressOk();

    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Visitor time out & Exit Date is inserted!")});
    QCOMPARE(d.desk.messenger.last().title, kTitleVersion);
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QVERIFY(visits.at(0).timedOut);
    QCOMPARE(visits.at(0).timeOut, QTime(17, 5, 40));
    QVERIFY(!visits.at(1).timedOut);
    // The ticked camera is removed. The items left keep their total of 3, which is not recounted.
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("SN-1/Laptop/3"), QStringLiteral("B-2/Bag/3")}));
    // The list is emptied, no boxes left; opening the panel again offers the passes still open.
    QCOMPARE(d.listed(), QStringList{});
    // After a successful OK the list and the boxes are emptied.
    QVERIFY(d.panel.itemBoxes().isEmpty());
    QVERIFY(d.open());
    // Reopening lists only pass 2, the one still open.
    QCOMPARE(d.listed(), QStringList{QStringLiteral("2")});
    QCOMPARE(d.panel.passList()->currentIndex(), -1);
}

void TimeOutTest::okOnTheSecondOfTwoPassesClosesThatOneOnly()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(d.store().issue(sampleVisit(QStringLiteral("Asha"))).ok());
    QVERIFY(d.open());
    // The pass is chosen by its text, so the index in the list plays no part.
    d.choose(QStringLiteral("2"));
    // Only the chosen pass is closed; the other keeps no time out.
    d.pressOk();
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QVERIFY(!visits.at(0).timedOut);
    QVERIFY(visits.at(1).timedOut);
}

void TimeOutTest::okWithoutAPassWritesNothing()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(d.open());
    d.pressOk();
    // Without a chosen pass, OK shows a message and writes nothing.
    QCOMPARE(d.desk.messenger.texts(), QStringList{QStringLiteral("Select the Gate Pass Number!")});
    QVERIFY(!storedVisits(d.desk.database).at(0).timedOut);
    // The list keeps its pass, ready for another try.
    QCOMPARE(d.listed(), QStringList{QStringLiteral("1")});

    QTest::mouseClick(d.panel.findChild<QPushButton *>(QStringLiteral("cmdVisitorTimeourExit")),
                      Qt::LeftButton);
    // The exit button hides the panel.
    QVERIFY(d.panel.isHidden());
}

void TimeOutTest::scannedCodeClosesAnOpenPassOfAnyDay()
{
    TimeOutDesk d;
    VisitEntry yesterday = sampleVisit();
    yesterday.meetingDate = QDate(2026, 3, 1);
    QVERIFY(d.store().issue(yesterday).ok()); // 1, still inside since yesterday
    QVERIFY(d.store().issue(sampleVisit(QStringLiteral("Asha"))).ok()); // 2
    // A third empty slot and a total of 2: the empty slot gives no box, but it remains as a stored
    // row.
    QVERIFY(!d.store()
                 .storeItems(1,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {}},
                             2)
                 .error.isValid());
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(17, 5, 40)));
    QVERIFY(d.open());
    // Pass 1 belongs to the previous day and is not listed, yet a scan can still find it because
    // it is open.
    QCOMPARE(d.listed(), QStringList{QStringLiteral("2")});

    // The scan finds yesterday's pass with its items ticked as leaving.
    d.typeAndEnter(d.siteCode(1));
    // A scan that finds an open pass shows no message. It appends the pass to the list, chooses
    // it, and ticks all of its boxes.
    QCOMPARE(d.desk.messenger.texts(), QStringList());
    QCOMPARE(d.listed(), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    QCOMPARE(d.panel.passList()->currentText(), QStringLiteral("1"));
    QCOMPARE(d.boxes(), (QStringList{QStringLiteral("SN-1/Laptop"), QStringLiteral("C-7/Camera")}));
    QCOMPARE(d.ticks(), (QList<bool>{true, true}));
    // Nothing is written until the guard confirms.
    QVERIFY(storedVisits(d.desk.database).at(0).timeOut.isNull());

    // The guard sees the camera stay behind; Enter confirms.
    d.clickBox(1);
    // The camera is now unticked. Enter confirms, and only the laptop is taken off the pass.
    d.pressEnter();
    // The same success message as OK, once.
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Visitor time out & Exit Date is inserted!")});
    QList<StoredVisit> visits = storedVisits(d.desk.database);
    QVERIFY(visits.at(0).timedOut);
    QCOMPARE(visits.at(0).timeOut, QTime(17, 5, 40));
    // Pass 2 stays open.
    QVERIFY(!visits.at(1).timedOut);
    // The camera stays recorded with the pass (and the slot left empty at entry).
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("C-7/Camera/2"), QStringLiteral("//2")}));

    // A number typed by hand works the same way.
    QVERIFY(d.open());
    // A number typed by hand takes two Enters: the first finds and chooses the pass, the second
    // records the time out.
    d.typeAndEnter(QStringLiteral("2"));
    QCOMPARE(d.panel.passList()->currentText(), QStringLiteral("2"));
    d.pressEnter();
    visits = storedVisits(d.desk.database);
    QVERIFY(visits.at(1).timedOut);
    // Exactly one more message, the second success.
    QCOMPARE(d.desk.messenger.texts().size(), 2);
}

void TimeOutTest::aProvisionalPassIsFoundUnderItsRealNumber()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok()); // 1
    QVERIFY(d.store().issue(sampleVisit(QStringLiteral("Asha"))).ok()); // 2
    // Pass 2 carries a laptop, so the boxes below show that the real pass was found.
    QVERIFY(!d.store()
                 .storeItems(2, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}}, 1)
                 .error.isValid());
    // Pass 2 was issued during an outage as P-lobby-4, and sent when the server was back.
    KEST_VERIFY_SQL(d.desk.database,
                    QStringLiteral("insert into kest_provisional_pass (provisional_num, "
                                   "gatepass_num, desk) values ('P-lobby-4', 2, 'lobby')"));
    // The panel opens after the mapping row is written.
    QVERIFY(d.open());

    // The slip the visitor holds carries the provisional pass's code.
    d.typeAndEnter(PassCode::ofDatabase(d.desk.database.db())
                       .value.provisionalPayloadFor(QStringLiteral("P-lobby-4")));
    // The provisional code resolves to pass 2 with no message, and that pass's items are shown.
    QCOMPARE(d.desk.messenger.texts(), QStringList());
    QCOMPARE(d.panel.passList()->currentText(), QStringLiteral("2"));
    QCOMPARE(d.boxes(), QStringList{QStringLiteral("SN-1/Laptop")});
    d.pressEnter();
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Visitor time out & Exit Date is inserted!")});
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    // Only pass 2 is closed; pass 1 keeps no time out.
    QVERIFY(!visits.at(0).timedOut);
    QVERIFY(visits.at(1).timedOut);

    // One not sent yet is refused, and nothing is recorded.
    QVERIFY(d.open());
    // This provisional number has no row linking it to a real pass.
    d.typeAndEnter(QStringLiteral("P-lobby-5"));
    // Exactly one new message is shown, and it names the provisional number.
    QCOMPARE(d.desk.messenger.texts().size(), 2);
    QVERIFY(d.desk.messenger.texts().last().contains(QLatin1String("P-lobby-5")));
    QVERIFY(!storedVisits(d.desk.database).at(0).timedOut);
}

void TimeOutTest::okOnATypedPassShowsItsItemsFirst_data()
{
    // The "code" row is turned into pass 1's signed code inside the test, since the code depends
    // on the database's PassCode.
    QTest::addColumn<QString>("typed"); // "code": the scanned code of pass 1
    QTest::addColumn<QString>("namedBy"); // as the audit entry of the time out says it
    QTest::newRow("number typed by hand") << QStringLiteral("1") << QStringLiteral("number typed");
    QTest::newRow("code scanned") << QStringLiteral("code") << QStringLiteral("code scanned");
}

void TimeOutTest::okOnATypedPassShowsItsItemsFirst()
{
    QFETCH(QString, typed);
    QFETCH(QString, namedBy);
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(!d.store()
                 .storeItems(1,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {}},
                             2)
                 .error.isValid());
    // The scanned code is built here from the desk's own database.
    if (typed == QLatin1String("code"))
        typed = d.siteCode(1);
    QVERIFY(d.open());
    // Keys only, with no Enter, so the first OK is what looks the pass up.
    typeKeys(&d.panel, typed);

    // OK finds the pass and shows what the visitor carried: nothing is recorded yet.
    d.pressOk();
    // The first OK only finds the pass and shows its items, ticked, with no message and nothing
    // written.
    QCOMPARE(d.desk.messenger.texts(), QStringList());
    QCOMPARE(d.panel.passList()->currentText(), QStringLiteral("1"));
    QCOMPARE(d.boxes(), (QStringList{QStringLiteral("SN-1/Laptop"), QStringLiteral("C-7/Camera")}));
    QVERIFY(!storedVisits(d.desk.database).at(0).timedOut);

    // The camera stays; OK again records the time out.
    d.clickBox(1);
    // The second OK records the time out and removes the ticked laptop. The unticked camera and
    // the empty slot stay, with the total of 2.
    d.pressOk();
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Visitor time out & Exit Date is inserted!")});
    QVERIFY(storedVisits(d.desk.database).at(0).timedOut);
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("C-7/Camera/2"), QStringLiteral("//2")}));
    const auto entries = AuditTrail(d.desk.database.db()).entries();
    QVERIFY(entries.ok() && !entries.value.isEmpty());
    // The time out is the last audit entry. Its details end with how the pass was named, which is
    // what tells the two rows apart.
    const AuditEntry &timeOut = entries.value.last();
    QCOMPARE(timeOut.action, QStringLiteral("time out"));
    QCOMPARE(timeOut.subject, QStringLiteral("1"));
    QVERIFY2(timeOut.details.endsWith(QStringLiteral(", ") + namedBy), qPrintable(timeOut.details));
}

void TimeOutTest::enterOnAPassThatCannotLeaveSaysWhy_data()
{
    // "site" and "other site" are replaced in the test by codes signed with the desk's secret and
    // with another secret.
    QTest::addColumn<QString>("typed"); // "site" and "other site": the code of pass 1
    QTest::addColumn<QString>("answer");
    // A timed-out pass found either by its code or by its number gives the same answer, which
    // includes the time out and the pass's day.
    const QString gone = QStringLiteral(
        "Gate pass 1 is already timed out: the visitor left at 10:20:30 (pass of 02-03-2026).");
    QTest::newRow("scanned pass already timed out") << QStringLiteral("site") << gone;
    QTest::newRow("typed number of a pass already timed out") << QStringLiteral("1") << gone;
    QTest::newRow("number not stored")
        << QStringLiteral("7") << QStringLiteral("Gate pass 7 is not stored.");
    // A code signed with a secret other than this database's fails the check for pass 1.
    QTest::newRow("pass of another site")
        << QStringLiteral("other site")
        << QStringLiteral(
               "This gate pass code is not valid here: it was altered, or the pass was not "
               "printed at this site.");
    // The panel recognises input of this shape as a code and asks for a rescan instead of calling
    // it a wrong code.
    QTest::newRow("code read in part")
        << QStringLiteral("KEST-1-0A1B")
        << QStringLiteral("The code was read only in part. Scan the pass again.");
    // Letters that are neither a number nor a code.
    QTest::newRow("letters") << QStringLiteral("abc")
                             << QStringLiteral("This is not the code of a gate pass.");
}

void TimeOutTest::enterOnAPassThatCannotLeaveSaysWhy()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    // Pass 1 is closed before the panel opens; pass 2 stays open and must remain untouched.
    QVERIFY(!d.store().recordTimeOut(1, QTime(10, 20, 30), {}).error.isValid());
    QVERIFY(d.store().issue(sampleVisit(QStringLiteral("Asha"))).ok());
    if (typed == QLatin1String("site"))
        typed = d.siteCode(1);
    else if (typed == QLatin1String("other site"))
        typed = PassCode(QByteArray(PassCode::kSecretBytes, 'o')).payloadFor(1);
    QVERIFY(d.open());
    d.typeAndEnter(typed);
    // Each case shows exactly one message with its own text.
    QCOMPARE(d.desk.messenger.texts(), QStringList{answer});
    // Nothing is chosen or changed, and the next scan replaces the text.
    QCOMPARE(d.panel.passList()->currentIndex(), -1);
    // The whole typed text is left selected, so the next scan's keys overwrite it.
    QCOMPARE(d.panel.passList()->lineEdit()->selectedText(), typed);
    // Enter again repeats the same answer and still records nothing.
    d.pressEnter();
    QCOMPARE(d.desk.messenger.texts(), (QStringList{answer, answer}));
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    // The earlier time out of pass 1 is kept unchanged.
    QCOMPARE(visits.at(0).timeOut, QTime(10, 20, 30));
    QVERIFY(!visits.at(1).timedOut);
}

void TimeOutTest::itemsLeftOnSiteAreListedUntilALaterScanClearsThem()
{
    TimeOutDesk d;
    QVERIFY(d.store().issue(sampleVisit()).ok());
    QVERIFY(d.store().issue(sampleVisit(QStringLiteral("Asha"))).ok());
    QVERIFY(!d.store()
                 .storeItems(1,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {QString(), QStringLiteral("Bag")}},
                             3)
                 .error.isValid());
    // Pass 2 keeps its keys but stays open, which keeps them out of the items-not-returned list.
    QVERIFY(!d.store()
                 .storeItems(2, {{QStringLiteral("K-1"), QStringLiteral("Keys")}, {}, {}}, 1)
                 .error.isValid());
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(17, 5, 40)));
    QVERIFY(d.open());
    // The scan ticks the laptop and the camera. The bag has no serial, so its box stays unticked
    // and disabled.
    d.typeAndEnter(d.siteCode(1));
    // The bag has no serial number: it cannot be ticked out at the time out.
    QCOMPARE(d.ticks(), (QList<bool>{true, true, false}));
    // Unticks the camera, so Enter takes only the laptop off the pass.
    d.clickBox(1);
    d.pressEnter();

    // The camera and the bag stay on site with the closed pass; pass 2 is still open, so its
    // keys are no exception.
    const auto left = ItemsNotReturned(d.desk.database.db()).list();
    // The list is built from the database; a failure shows the query error.
    QVERIFY2(left.ok(), qPrintable(left.error.text()));
    // The report takes the clock's time as its time of making. Each row gives the pass, the
    // visitor, the pass's day, its time out, then the item's serial and name.
    const Report report = itemsNotReturnedReport(left.value, d.desk.clock.now());
    QCOMPARE(report.title(), QStringLiteral("ITEMS NOT RETURNED"));
    QCOMPARE(report.rows,
             (QList<QStringList>{
                 {QStringLiteral("1"), QStringLiteral("Priya Menon"), QStringLiteral("02-03-2026"),
                  QStringLiteral("17:05:40"), QStringLiteral("C-7"), QStringLiteral("Camera")},
                 {QStringLiteral("1"), QStringLiteral("Priya Menon"), QStringLiteral("02-03-2026"),
                  QStringLiteral("17:05:40"), QString(), QStringLiteral("Bag")}}));

    // Next morning the visitor fetches them: the scan says so, ticks both, Enter clears them.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 3), QTime(8, 10, 0)));
    // The guard's session is set here because the id stored as the one clearing the items comes
    // from it.
    d.desk.ctx.session = Session{true, QStringLiteral("GUARD1")};
    d.desk.messenger.clear();
    QVERIFY(d.open());
    // A scan of a closed pass with items still on site gives a message saying so, instead of
    // refusing the pass.
    d.typeAndEnter(d.siteCode(1));
    QCOMPARE(
        d.desk.messenger.texts(),
        QStringList{QStringLiteral("Gate pass 1 is already timed out: the visitor left at 17:05:40 "
                                   "(pass of 02-03-2026). Items of this pass are still on site: "
                                   "tick those going out now and confirm.")});
    // Only the items that stayed are shown, and this time both are ticked, the bag included.
    QCOMPARE(d.boxes(), (QStringList{QStringLiteral("C-7/Camera"), QStringLiteral("/Bag")}));
    QCOMPARE(d.ticks(), (QList<bool>{true, true}));
    // Enter clears the ticked items without touching the time out.
    d.pressEnter();
    QCOMPARE(d.desk.messenger.texts().constLast(),
             QStringLiteral("The items ticked are cleared from gate pass 1."));
    const auto after = ItemsNotReturned(d.desk.database.db()).list();
    QVERIFY(after.ok());
    QVERIFY(after.value.isEmpty());
    // The rows sort by item1SrNo, which holds the item's name here (Bag, Camera), and cleared_by
    // is the session's guard.
    QCOMPARE(d.desk.database.rows(QStringLiteral("select gatepass_no, item1SrNo, cleared_by from "
                                                 "kest_item_cleared order by item1SrNo")),
             (QList<QStringList>{
                 {QStringLiteral("1"), QStringLiteral("Bag"), QStringLiteral("GUARD1")},
                 {QStringLiteral("1"), QStringLiteral("Camera"), QStringLiteral("GUARD1")}}));
    // The clearing day is the clock's new day, not the day of the time out.
    QCOMPARE(dateFromSql(d.desk.database.scalar(
                 QStringLiteral("select max(cleared_on) from kest_item_cleared"))),
             QDate(2026, 3, 3));
    // The time out stays as it was.
    QCOMPARE(storedVisits(d.desk.database).at(0).timeOut, QTime(17, 5, 40));
}

// QTEST_MAIN provides the QApplication the panel and its widgets need.
QTEST_MAIN(TimeOutTest)
#include "tst_timeout.moc"
