// The time out without a screen: what a typed number or a scanned code names, the items offered
// as leaving, the exit recorded with the items that leave, items on site cleared later.
#include "desk/Clock.h"
#include "gate/GateExit.h"
#include "gate/ItemsNotReturned.h"
#include "support/TestDatabase.h"
#include "visitors/PassCode.h"
#include "visitors/VisitorFixtures.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registering Outcome as a metatype lets QTest::addColumn<Outcome> and QFETCH carry it through the
// rows of findTellsWhatWasTyped_data.
Q_DECLARE_METATYPE(kest::GatePassFound::Outcome)

namespace {

using Outcome = GatePassFound::Outcome;

// Pass 1: open since yesterday, with a laptop, a bag without a serial number and an empty slot.
// Pass 2: timed out at 10:20:30, the camera left on site. Pass 3: timed out, nothing left.
struct Gate
{
    // Each Gate owns its own TestDatabase, so every test starts from an empty store that only
    // seed() fills.
    TestDatabase database;
    // The clock stands at 2 March 2026, 17:05:40. A recorded exit is expected to take its time out
    // from it, and pass 1's meeting date of 1 March counts as an earlier day.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(17, 5, 40))};

    // Each call builds a fresh VisitStore on the same connection. Nothing is kept between calls,
    // so the calls inside seed() all write to one database.
    VisitStore store() const { return VisitStore(database.db()); }
    GateExit gate() const
    {
        // The session's user GUARD1 is the same name that itemsLeftOnSiteAreClearedWithWhoAndWhen
        // passes when it clears items.
        return GateExit(database.db(), clock, Session{true, QStringLiteral("GUARD1")});
    }
    bool seed() const
    {
        // Only the first pass gets yesterday's date. The two plain sampleVisit() passes keep the
        // date that findTellsWhatWasTyped expects for pass 2, 2 March.
        VisitEntry yesterday = sampleVisit();
        yesterday.meetingDate = QDate(2026, 3, 1);
        // The steps are joined with &&, so the first failure stops the seeding and returns false.
        // The passes are issued in call order as numbers 1, 2 and 3, and every later step and test
        // relies on that. Pass 2 times out with K-1 in its list, and the tests then expect only
        // the camera and the empty slot to stay stored for it.
        return store().issue(yesterday).ok() && store().issue(sampleVisit()).ok()
            && store().issue(sampleVisit()).ok()
            && store()
                   .storeItems(1,
                               {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                                {QString(), QStringLiteral("Bag")},
                                {}},
                               2)
                   .ok()
            && store()
                   .storeItems(2,
                               {{QStringLiteral("K-1"), QStringLiteral("Keys")},
                                {QStringLiteral("C-7"), QStringLiteral("Camera")},
                                {}},
                               2)
                   .ok()
            && store().recordTimeOut(2, QTime(10, 20, 30), {QStringLiteral("K-1")}).ok()
            && store().recordTimeOut(3, QTime(11, 0, 0), {}).ok()
            // Pass 1 was issued during an outage as P-front-7, pass 2 as P-front-8.
            && database.exec(kInsertPair, {QStringLiteral("P-front-7"), 1})
            && database.exec(kInsertPair, {QStringLiteral("P-front-8"), 2});
    }
    // The pair row maps a provisional number (first value) to the gate pass number (second). Pass
    // 1 and pass 2 get such rows; P-front-9 never does.
    inline static const QString kInsertPair = QStringLiteral(
        "insert into kest_provisional_pass (provisional_num, gatepass_num) values (?, ?)");
    // "code:N" is the site's code of pass N, "other:N" the code of another site's pass N;
    // "pcode:P" the site's code of provisional pass P, "pother:P" another site's.
    QString typed(const QString &text) const
    {
        // The prefix lengths given to mid() strip the tag: "pcode:P-front-7" becomes "P-front-7",
        // and "code:1" becomes 1. Codes of this site use the secret read from the test database.
        if (text.startsWith(QLatin1String("pcode:")))
            return PassCode::ofDatabase(database.db()).value.provisionalPayloadFor(text.mid(6));
        // Codes of "another site" are made with a secret of kSecretBytes 'o' bytes, and the test
        // rows expect the gate to refuse them.
        if (text.startsWith(QLatin1String("pother:")))
            return PassCode(QByteArray(PassCode::kSecretBytes, 'o'))
                .provisionalPayloadFor(text.mid(7));
        if (text.startsWith(QLatin1String("code:")))
            return PassCode::ofDatabase(database.db()).value.payloadFor(text.mid(5).toLongLong());
        if (text.startsWith(QLatin1String("other:")))
            return PassCode(QByteArray(PassCode::kSecretBytes, 'o'))
                .payloadFor(text.mid(6).toLongLong());
        // Any other text goes to find() as typed. That covers plain and blank-padded numbers,
        // provisional numbers, letters and the partly read "KEST-1-0A1B".
        return text;
    }
};

// "serial/description", then "+" when it can be ticked, "x" when it is ticked.
QStringList shown(const QList<ExitItem> &items)
{
    // For example, a laptop that is tickable and ticked gives "SN-1/Laptop+x", and a bag without a
    // serial that is neither gives "/Bag", with an empty part before the slash.
    QStringList all;
    for (const ExitItem &item : items)
        all << item.item.serial + QLatin1Char('/') + item.item.description
                + QLatin1String(item.tickable ? "+" : "") + QLatin1String(item.leaving ? "x" : "");
    return all;
}

} // namespace

class GateExitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findTellsWhatWasTyped_data();
    void findTellsWhatWasTyped();
    void itemsOfAChosenPassAreOfferedUnticked();
    void exitTakesOffTheItemsThatLeave_data();
    void exitTakesOffTheItemsThatLeave();
    void exitOfAPassNotStoredChangesNothing();
    void itemsLeftOnSiteAreClearedWithWhoAndWhen();
};

void GateExitTest::findTellsWhatWasTyped_data()
{
    // The number is 0 in rows whose code is refused or is not a pass code. The refusal text is
    // empty in every row except the CodeRefused ones.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("items");
    // Offered as leaving, pass 1 shows the laptop tickable and already ticked, and the serial-less
    // bag neither. The empty seeded slot is not listed. Returning, pass 2 lists only the camera,
    // because the keys left at its time out.
    const QStringList leaving{QStringLiteral("SN-1/Laptop+x"), QStringLiteral("/Bag")};
    const QStringList returning{QStringLiteral("C-7/Camera+x")};
    // Pass 1 was issued the day before the clock's date, yet it is still found as leaving.
    QTest::newRow("number of an open pass of an earlier day")
        << QStringLiteral("1") << Outcome::Leaving << qint64(1) << QString() << leaving;
    QTest::newRow("number with blanks around")
        << QStringLiteral(" 1 ") << Outcome::Leaving << qint64(1) << QString() << leaving;
    QTest::newRow("code of an open pass")
        << QStringLiteral("code:1") << Outcome::Leaving << qint64(1) << QString() << leaving;
    QTest::newRow("timed out, items still on site")
        << QStringLiteral("code:2") << Outcome::ReturningItems << qint64(2) << QString()
        << returning;
    // Pass 3 timed out with no items on site, so it is expected as AlreadyOut with nothing
    // offered.
    QTest::newRow("timed out, nothing left")
        << QStringLiteral("3") << Outcome::AlreadyOut << qint64(3) << QString() << QStringList();
    // A number that was never issued is NotStored, but the number itself is still reported: 7
    // here, 9 in the next row.
    QTest::newRow("number not stored")
        << QStringLiteral("7") << Outcome::NotStored << qint64(7) << QString() << QStringList();
    QTest::newRow("code of a pass not stored") << QStringLiteral("code:9") << Outcome::NotStored
                                               << qint64(9) << QString() << QStringList();
    QTest::newRow("pass of another site")
        << QStringLiteral("other:1") << Outcome::CodeRefused << qint64(0)
        << QStringLiteral("This gate pass code is not valid here: it was altered, or the pass was "
                          "not printed at this site.")
        << QStringList();
    // This text reaches find() unchanged, and the expected refusal asks for the pass to be scanned
    // again.
    QTest::newRow("code read in part")
        << QStringLiteral("KEST-1-0A1B") << Outcome::CodeRefused << qint64(0)
        << QStringLiteral("The code was read only in part. Scan the pass again.") << QStringList();
    QTest::newRow("provisional number of a pass sent")
        << QStringLiteral("P-front-7") << Outcome::Leaving << qint64(1) << QString() << leaving;
    // The blanks are trimmed and the case is ignored, so " p-FRONT-8 " finds pass 2 through its
    // pair row.
    QTest::newRow("provisional number typed in lower case")
        << QStringLiteral(" p-FRONT-8 ") << Outcome::ReturningItems << qint64(2) << QString()
        << returning;
    QTest::newRow("provisional code of a pass sent")
        << QStringLiteral("pcode:P-front-7") << Outcome::Leaving << qint64(1) << QString()
        << leaving;
    // P-front-9 has no pair row. The refusal text shows the number in upper case, P-FRONT-9.
    QTest::newRow("provisional pass not sent yet")
        << QStringLiteral("pcode:P-front-9") << Outcome::CodeRefused << qint64(0)
        << QStringLiteral("The provisional pass P-FRONT-9 has no gate pass number yet: its desk "
                          "has not sent it to the database.")
        << QStringList();
    QTest::newRow("provisional code of another site")
        << QStringLiteral("pother:P-front-7") << Outcome::CodeRefused << qint64(0)
        << QStringLiteral("This gate pass code is not valid here: it was altered, or the pass was "
                          "not printed at this site.")
        << QStringList();
    // Neither letters nor a signed number like "-1" are read as a pass number; both give
    // NotAPassCode with number 0.
    QTest::newRow("letters") << QStringLiteral("abc") << Outcome::NotAPassCode << qint64(0)
                             << QString() << QStringList();
    QTest::newRow("signed number")
        << QStringLiteral("-1") << Outcome::NotAPassCode << qint64(0) << QString() << QStringList();
}

void GateExitTest::findTellsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(Outcome, outcome);
    QFETCH(qint64, number);
    QFETCH(QString, refusal);
    QFETCH(QStringList, items);
    Gate g;
    QVERIFY2(g.database.ok(), qPrintable(g.database.error()));
    QVERIFY(g.seed());

    // g.typed() first turns the row's tag into a real payload, so the rows can name passes without
    // holding codes.
    const auto found = g.gate().find(g.typed(typed));
    QVERIFY2(found.ok(), qPrintable(found.error.text()));
    QCOMPARE(found.value.outcome, outcome);
    QCOMPARE(found.value.gatePassNumber, number);
    QCOMPARE(found.value.codeRefusal, refusal);
    QCOMPARE(shown(found.value.items), items);
    // A pass record is expected only when a stored pass was found. The NotStored row for 7 reports
    // number 7 but has no pass, and the refused rows report 0.
    QCOMPARE(found.value.pass.has_value(), number > 0 && outcome != Outcome::NotStored);
    if (outcome == Outcome::ReturningItems) {
        QCOMPARE(found.value.pass->timeOut, std::optional<QTime>(QTime(10, 20, 30)));
        // Pass 2 keeps its seeded meeting date of 2 March and its time out of 10:20:30 from
        // seed().
        QCOMPARE(found.value.pass->meetingDate, QDate(2026, 3, 2));
    }
    // Finding changes nothing.
    QCOMPARE(storedVisits(g.database).at(0).timedOut, false);
    QCOMPARE(storedItems(g.database, 2).size(), 2);
}

void GateExitTest::itemsOfAChosenPassAreOfferedUnticked()
{
    Gate g;
    QVERIFY(g.seed());
    // When a pass is chosen by number, its laptop is offered tickable but not ticked, unlike the
    // Leaving rows of find(), which come pre-ticked.
    const auto items = g.gate().itemsOf(1);
    QVERIFY2(items.ok(), qPrintable(items.error.text()));
    QCOMPARE(shown(items.value),
             (QStringList{QStringLiteral("SN-1/Laptop+"), QStringLiteral("/Bag")}));
}

void GateExitTest::exitTakesOffTheItemsThatLeave_data()
{
    QTest::addColumn<QStringList>("leaving"); // descriptions of the items ticked
    QTest::addColumn<QStringList>("stays"); // the item rows still stored afterwards
    // With everything ticked, only the laptop row goes. The serial-less bag and the empty slot
    // ("//2") stay stored.
    QTest::newRow("all leave") << QStringList{QStringLiteral("Laptop"), QStringLiteral("Bag")}
                               << QStringList{QStringLiteral("/Bag/2"), QStringLiteral("//2")};
    // With nothing ticked, all three seeded rows stay.
    QTest::newRow("the laptop stays")
        << QStringList{}
        << QStringList{QStringLiteral("SN-1/Laptop/2"), QStringLiteral("/Bag/2"),
                       QStringLiteral("//2")};
}

void GateExitTest::exitTakesOffTheItemsThatLeave()
{
    QFETCH(QStringList, leaving);
    QFETCH(QStringList, stays);
    Gate g;
    QVERIFY(g.seed());
    QList<CarriedItem> ticked;
    // The ticked items are the seeded pairs whose description the row names, so the serial and
    // description match what was stored.
    const QList<CarriedItem> all = {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                                    {QString(), QStringLiteral("Bag")}};
    for (const CarriedItem &item : all) {
        if (leaving.contains(item.description))
            ticked.append(item);
    }
    const auto recorded = g.gate().recordExit(1, ticked);
    QVERIFY2(recorded.ok(), qPrintable(recorded.error.text()));
    // The time out is the clock's, read as the exit is recorded.
    QCOMPARE(recorded.value, QTime(17, 5, 40));
    // Row 0 of the stored visits is pass 1, the pass whose exit was just recorded.
    const StoredVisit visit = storedVisits(g.database).at(0);
    QVERIFY(visit.timedOut);
    QCOMPARE(visit.timeOut, QTime(17, 5, 40));
    // An item without a serial number cannot be taken off the pass: it stays on site.
    QCOMPARE(storedItems(g.database, 1), stays);
}

void GateExitTest::exitOfAPassNotStoredChangesNothing()
{
    Gate g;
    QVERIFY(g.seed());
    // Pass 7 was never issued, so an error with text is expected. Pass 1 staying open shows that
    // no visit was written.
    const auto recorded = g.gate().recordExit(7, {});
    QVERIFY(!recorded.ok());
    QVERIFY(!recorded.error.text().isEmpty());
    QVERIFY(!storedVisits(g.database).at(0).timedOut);
}

void GateExitTest::itemsLeftOnSiteAreClearedWithWhoAndWhen()
{
    Gate g;
    QVERIFY(g.seed());
    // The clock moves to the next morning, 3 March 08:10, so cleared_on can be told apart from
    // pass 2's meeting date of 2 March.
    g.clock.set(QDateTime(QDate(2026, 3, 3), QTime(8, 10, 0)));
    const auto found = g.gate().find(QStringLiteral("2"));
    QVERIFY(found.ok());
    QCOMPARE(found.value.outcome, Outcome::ReturningItems);
    // The camera is the only item returned for pass 2, so it is item 0.
    const DbStatus cleared =
        g.gate().clearReturnedItems(2, {found.value.items.at(0).item}, QStringLiteral("GUARD1"));
    QVERIFY2(cleared.ok(), qPrintable(cleared.error.text()));
    // Only the empty slot stays stored for pass 2.
    QCOMPARE(storedItems(g.database, 2), QStringList{QStringLiteral("//2")});
    // The expected row holds the serial C-7 under item1 and the description Camera under
    // item1SrNo, in the order the query names the columns.
    QCOMPARE(g.database.rows(QStringLiteral("select gatepass_no, item1, item1SrNo, cleared_by "
                                            "from kest_item_cleared")),
             (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("C-7"),
                                  QStringLiteral("Camera"), QStringLiteral("GUARD1")}}));
    QCOMPARE(
        dateFromSql(g.database.scalar(QStringLiteral("select cleared_on from kest_item_cleared"))),
        QDate(2026, 3, 3));
    // Nothing is left on site: the pass is out.
    const auto again = g.gate().find(QStringLiteral("2"));
    QVERIFY(again.ok());
    // With its last item cleared, pass 2 now counts as out.
    QCOMPARE(again.value.outcome, Outcome::AlreadyOut);
}

// The tests need no widgets, so a GUI-less application is enough. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(GateExitTest)
#include "tst_gateexit.moc"
