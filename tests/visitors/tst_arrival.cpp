// Expected visitors arriving at the entry panel: today's announced visits in a list that
// narrows as the receptionist types, one chosen filling the panel, and "Gate Pass" storing the
// pass and marking the visit arrived, driven by keys sent to the window and counted beside a
// walk-in's.
#include "expected/ExpectedVisitStore.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/PassCode.h"
#include "visitors/VisitorEntryPanel.h"
#include "visitors/VisitorFixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

const QDate kToday(2026, 3, 2); // the test desk's clock

// Each announcement gets the same telephone and the purpose "Official", with no middle name or
// address. Tests set those on the returned copy when they need them.
ExpectedVisit announced(const QString &first, const QString &last, const QString &company,
                        const QString &host, const QDate &day = kToday)
{
    ExpectedVisit visit;
    visit.firstName = first;
    visit.lastName = last;
    visit.company = company;
    visit.telephone = QStringLiteral("04842345678");
    visit.employeeId = host;
    visit.purpose = QStringLiteral("Official");
    visit.date = day;
    return visit;
}

// Keys sent to the window as a user's hands press them, counted.
struct Hands
{
    // The window that typeKeys and pressKey are given; the widget holding the focus inside it is
    // what the tests then check.
    const QWidget *window;
    int keys = 0;

    void type(const QString &text)
    {
        typeKeys(window, text);
        // One key per character, so typing "men" adds 3.
        keys += int(text.size());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressKey(window, key, modifiers);
        // A key with modifiers counts once, so Alt+X adds 1.
        ++keys;
    }
};

struct ArrivalDesk
{
    // Declared before panel, so panel is destroyed first at the end of a test while the context it
    // was built on still exists.
    TestDesk desk;
    std::unique_ptr<VisitorEntryPanel> panel;

    ArrivalDesk()
    {
        // On failure, QVERIFY returns from this constructor only. The failure is recorded for the
        // running test, which goes on with the desk as it was built.
        QVERIFY(desk.database.ok() && seedStaff(desk.database));
        // "Any Material carried by the visitor ?": No, the slip comes next.
        desk.messenger.defaultAnswer = false;
    }
    qint64 announce(const ExpectedVisit &visit)
    {
        // Announced at desk DESK1 on the day before today. The scanned-invitation test expects ids
        // 1 to 4 in announcement order in a fresh database.
        const auto id = ExpectedVisitStore(desk.ctx.db, QStringLiteral("DESK1"))
                            .announce(visit, kToday.addDays(-1));
        // 0 on failure, so QVERIFY(d.announce(...)) fails the test.
        return id.ok() ? id.value : 0;
    }
    // The panel opened as "&Visitor Entry " opens it, after the visits were announced.
    void open()
    {
        // The steps keep this order: prepare, show, open, then make the panel the active window.
        // The focus checks through QApplication::focusWidget need an active window, which
        // qWaitForWindowActive waits for.
        panel = std::make_unique<VisitorEntryPanel>(desk.ctx);
        panel->prepareAtStartUp();
        panel->show();
        panel->open();
        QApplication::setActiveWindow(panel.get());
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    }
    template<typename T = QLineEdit>
    T *field(const char *name) const
    {
        // Finds a child by object name; a name the panel does not have gives nullptr.
        return panel->findChild<T *>(QString::fromLatin1(name));
    }
    QStringList offered() const
    {
        QStringList all;
        const auto *list = field<QListWidget>("lstExpected");
        for (int row = 0; row < list->count(); ++row)
            all << list->item(row)->text();
        return all;
    }
    // Who the panel said should be told of an arrival: the host's address and the visitor's
    // first and last name, one line each.
    QStringList arrivalsTold;
    void listenForArrivals()
    {
        // The panel is the connection's context, so the lambda is disconnected when the panel is
        // destroyed. Call this only after open(), since panel is null until then.
        QObject::connect(panel.get(), &VisitorEntryPanel::expectedVisitorArrived, panel.get(),
                         [this](const QString &host, const VisitorDetails &visitor) {
                             arrivalsTold << host + QStringLiteral(": ") + visitor.firstName
                                     + QLatin1Char(' ') + visitor.lastName;
                         });
    }
    QStringList expectedState(qint64 id) const
    {
        const auto rows = desk.database.rows(
            QStringLiteral(
                "select state, gatepass_num from kest_expected_visit where visit_id = ?"),
            {id});
        // value(0) gives an empty list when no row has this id; a NULL gatepass_num reads as
        // "<null>".
        return rows.value(0);
    }
};

} // namespace

class ArrivalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listNarrowsAsANameIsTyped_data();
    void listNarrowsAsANameIsTyped();
    void chosenVisitorIsIssuedAPassWithEveryField();
    void walkInTakesTheKeysOfEveryField();
    void whatTheReceptionistChangesIsStored();
    void visitWelcomedAtAnotherDeskIsLeftAsItIs();
    void clickChoosesAndMissingFieldTakesTheFocus();
    void scannedInvitationFillsThePanelOrIsRefused_data();
    void scannedInvitationFillsThePanelOrIsRefused();
};

void ArrivalTest::listNarrowsAsANameIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered"); // first names, in the order listed

    // Of the five visits announced in the test, three are for today and offered, one is for
    // tomorrow and one is cancelled. Sorted by last name (Das, Menon, Sen) they give Arjun, Priya,
    // Priyanka.
    QTest::newRow("nothing typed: every visit of today")
        << QString()
        << QStringList{QStringLiteral("Arjun"), QStringLiteral("Priya"),
                       QStringLiteral("Priyanka")};
    QTest::newRow("part of a first name")
        << QStringLiteral("priy")
        << QStringList{QStringLiteral("Priya"), QStringLiteral("Priyanka")};
    QTest::newRow("last name in capitals")
        << QStringLiteral("DAS") << QStringList{QStringLiteral("Arjun")};
    // Priyanka's company is Bold Works, so only the two Sunrise Traders visitors stay.
    QTest::newRow("company") << QStringLiteral("sunrise")
                             << QStringList{QStringLiteral("Arjun"), QStringLiteral("Priya")};
    // "pri" matches both Priya and Priyanka, but "bold" matches only Priyanka's company, so the
    // two words together leave one.
    QTest::newRow("two words, both must match")
        << QStringLiteral("pri bold") << QStringList{QStringLiteral("Priyanka")};
    QTest::newRow("nobody") << QStringLiteral("zzz") << QStringList();
}

void ArrivalTest::listNarrowsAsANameIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);

    ArrivalDesk d;
    // Listed as the store gives them: by time window, then last name.
    QVERIFY(d.announce(announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                                 QStringLiteral("Sunrise Traders"), QStringLiteral("E1"))));
    QVERIFY(d.announce(announced(QStringLiteral("Arjun"), QStringLiteral("Das"),
                                 QStringLiteral("Sunrise Traders"), QStringLiteral("E3"))));
    QVERIFY(d.announce(announced(QStringLiteral("Priyanka"), QStringLiteral("Sen"),
                                 QStringLiteral("Bold Works"), QStringLiteral("E5"))));
    // Not offered: another day's, and a cancelled one.
    QVERIFY(d.announce(announced(QStringLiteral("Priya"), QStringLiteral("Later"),
                                 QStringLiteral("Sunrise Traders"), QStringLiteral("E1"),
                                 kToday.addDays(1))));
    // Announced and then cancelled through a store with no desk name, so the row exists but must
    // not be offered.
    const qint64 cancelled = d.announce(announced(QStringLiteral("Priya"), QStringLiteral("Gone"),
                                                  QStringLiteral("X"), QStringLiteral("E1")));
    QVERIFY(ExpectedVisitStore(d.desk.ctx.db).cancel(cancelled).value);
    d.open();

    Hands hands{d.panel.get()};
    // The panel opens with the focus in the first name, so Alt+X has to move it to the search
    // field before anything is typed.
    hands.press(Qt::Key_X, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), d.field("txtExpectedFind"));
    hands.type(typed);
    QStringList firstNames;
    // section(' ', 0, 0) keeps the text before the first blank, which the test compares as the
    // first name.
    for (const QString &line : d.offered())
        firstNames << line.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(firstNames, offered);
    // Checked only when something is listed, since an empty list has no first line.
    if (!offered.isEmpty())
        QVERIFY(d.offered().constFirst().contains(QLatin1String("to see ")));
}

void ArrivalTest::chosenVisitorIsIssuedAPassWithEveryField()
{
    ArrivalDesk d;
    // Host E5 is Meena S Iyer of department code "fin". The middle name, address and purpose set
    // below are what the panel has to fill.
    ExpectedVisit visit = announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                                    QStringLiteral("Sunrise Traders"), QStringLiteral("E5"));
    visit.middleName = QStringLiteral("Lakshmi");
    visit.address = QStringLiteral("12 Lake Road, Kochi");
    visit.purpose = QStringLiteral("Personal");
    // A second visit for today, so typing "men" must narrow two offered visits to one.
    QVERIFY(d.announce(announced(QStringLiteral("Arjun"), QStringLiteral("Das"),
                                 QStringLiteral("Bold Works"), QStringLiteral("E3"))));
    const qint64 id = d.announce(visit);
    QVERIFY(id > 0);
    d.open();
    d.listenForArrivals();

    Hands hands{d.panel.get()};
    hands.press(Qt::Key_X, Qt::AltModifier);
    hands.type(QStringLiteral("men"));
    // Only Menon matches "men", so Return picks the one listed.
    QCOMPARE(d.offered().size(), 1);
    hands.press(Qt::Key_Return);
    // Every field the announcement carries is filled; the card number is the one to type.
    QCOMPARE(d.field("txtVisitorFirstName")->text(), QStringLiteral("Priya"));
    QCOMPARE(d.field("txtVisitorMiddleName")->text(), QStringLiteral("Lakshmi"));
    QCOMPARE(d.field("txtVisitorLastName")->text(), QStringLiteral("Menon"));
    QCOMPARE(d.field("txtCompany")->text(), QStringLiteral("Sunrise Traders"));
    QCOMPARE(d.field("txtcontact")->text(), QStringLiteral("04842345678"));
    QCOMPARE(d.field<QPlainTextEdit>("txtAddr")->toPlainText(),
             QStringLiteral("12 Lake Road, Kochi"));
    QCOMPARE(d.field<QComboBox>("txtpurpose")->currentText(), QStringLiteral("Personal"));
    // The host through the lists, as choosing them fills them (E5's code is stored "fin").
    QCOMPARE(d.field<QComboBox>("txtDeptName")->currentText(), QStringLiteral("FIN"));
    QCOMPARE(d.field<QComboBox>("txtEmpFirst")->currentText(), QStringLiteral("Meena"));
    QCOMPARE(d.field<QComboBox>("txtEmpMiddle")->currentText(), QStringLiteral("S"));
    QCOMPARE(d.field<QComboBox>("txtEmpLast")->currentText(), QStringLiteral("Iyer"));
    QCOMPARE(d.field("txtEmail")->text(), QStringLiteral("meena.iyer@example.com"));
    QCOMPARE(d.field("txtDept")->text(), QStringLiteral("Finance"));
    QCOMPARE(d.field("txtEmpID")->text(), QStringLiteral("E5"));
    QCOMPARE(QApplication::focusWidget(), d.field("txtVisitorcardno"));

    // The card number is the only field typed. Return moves the focus to Gate Pass, and the next
    // Return presses it.
    hands.type(QStringLiteral("17"));
    hands.press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d.field<QPushButton>("cmdVisitorGatepassEntry"));
    hands.press(Qt::Key_Return);

    const QList<StoredVisit> stored = storedVisits(d.desk.database);
    QCOMPARE(stored.size(), 1);
    const StoredVisit &pass = stored.constFirst();
    // Pass number 1, the first pass in a fresh database.
    QCOMPARE(pass.number.toLongLong(), qint64(1));
    // The stored purpose is compared as "Personal " with a trailing blank, the way the table gives
    // it back.
    QCOMPARE((QStringList{pass.firstName, pass.middleName, pass.lastName, pass.address,
                          pass.company, pass.telephone.toString(), pass.employeeId, pass.purpose}),
             (QStringList{QStringLiteral("Priya"), QStringLiteral("Lakshmi"),
                          QStringLiteral("Menon"), QStringLiteral("12 Lake Road, Kochi"),
                          QStringLiteral("Sunrise Traders"), QStringLiteral("04842345678"),
                          QStringLiteral("E5"), QStringLiteral("Personal ")}));
    QCOMPARE(pass.meetingDate, kToday);
    QVERIFY(!pass.timedOut);
    // The announcement is now arrived and carries pass 1, the one issued here.
    QCOMPARE(d.expectedState(id), (QStringList{QStringLiteral("arrived"), QStringLiteral("1")}));
    // The host is to be told at once (when the site asks for it).
    QCOMPARE(d.arrivalsTold, QStringList{QStringLiteral("meena.iyer@example.com: Priya Menon")});
    // The shortcut, three letters, Enter, the card number, Enter and "Gate Pass".
    QCOMPARE(hands.keys, 9);
    // No box may mention "left", the word of the message shown when the visit was welcomed at
    // another desk.
    QVERIFY2(!d.desk.messenger.texts().join(QLatin1Char('\n')).contains(QLatin1String("left")),
             qPrintable(d.desk.messenger.texts().join(QLatin1Char('\n'))));
}

void ArrivalTest::walkInTakesTheKeysOfEveryField()
{
    ArrivalDesk d;
    d.open();
    d.listenForArrivals();
    Hands hands{d.panel.get()};
    // The panel opens with the focus in the first name.
    QCOMPARE(QApplication::focusWidget(), d.field("txtVisitorFirstName"));
    hands.type(QStringLiteral("Priya"));
    // Return moves on from field to field through the names, the company and the telephone.
    hands.press(Qt::Key_Return);
    hands.type(QStringLiteral("Lakshmi"));
    hands.press(Qt::Key_Return);
    hands.type(QStringLiteral("Menon"));
    hands.press(Qt::Key_Return);
    hands.type(QStringLiteral("Sunrise Traders"));
    hands.press(Qt::Key_Return);
    hands.type(QStringLiteral("04842345678"));
    hands.press(Qt::Key_Return);
    // The address is a plain text edit, where Return adds a new line, so Tab is used to leave it.
    QCOMPARE(QApplication::focusWidget(), d.field<QPlainTextEdit>("txtAddr"));
    hands.type(QStringLiteral("12 Lake Road, Kochi"));
    hands.press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.field("txtVisitorcardno"));
    hands.type(QStringLiteral("17"));
    hands.press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.field<QComboBox>("txtpurpose"));
    hands.press(Qt::Key_Down); // "Official" to "Personal"
    hands.press(Qt::Key_Down);
    hands.press(Qt::Key_Tab);
    // Tab from the purpose reaches the host search; "meena" and Return choose Meena Iyer, E5, and
    // move the focus to Gate Pass.
    QCOMPARE(QApplication::focusWidget(), d.field("txtHostFind"));
    hands.type(QStringLiteral("meena"));
    hands.press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d.field<QPushButton>("cmdVisitorGatepassEntry"));
    hands.press(Qt::Key_Return);

    // The keys add up as 6+8+6+16+12 for the five fields with their Returns, then 20 for the
    // address and Tab, 3 for the card and Tab, 3 for two Downs and Tab, 6 for the host and Return,
    // and 1 for Gate Pass, which makes 81.
    const QList<StoredVisit> stored = storedVisits(d.desk.database);
    QCOMPARE(stored.size(), 1);
    QCOMPARE((QStringList{stored.at(0).firstName, stored.at(0).lastName, stored.at(0).employeeId,
                          stored.at(0).purpose}),
             (QStringList{QStringLiteral("Priya"), QStringLiteral("Menon"), QStringLiteral("E5"),
                          QStringLiteral("Personal ")}));
    // The visit the expected visitor above brings, typed field by field: 81 keys against 9.
    QCOMPARE(hands.keys, 81);
    // A walk-in's host is told by "Send Mail", as before.
    QVERIFY(d.arrivalsTold.isEmpty());
}

void ArrivalTest::whatTheReceptionistChangesIsStored()
{
    ArrivalDesk d;
    const qint64 id =
        d.announce(announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                             QStringLiteral("Sunrise Traders"), QStringLiteral("E1")));
    d.open();
    Hands hands{d.panel.get()};
    hands.press(Qt::Key_X, Qt::AltModifier);
    hands.press(Qt::Key_Return); // the only one offered
    // No address announced: it is the first field Gate Pass would refuse.
    QCOMPARE(QApplication::focusWidget(), d.field<QPlainTextEdit>("txtAddr"));
    // Typed into the address field, which holds the focus after the visit is chosen.
    hands.type(QStringLiteral("Harbour Road"));
    clickInto(d.field("txtCompany"));
    // End puts the cursor after the announced company, so the typed text is added after it.
    hands.press(Qt::Key_End);
    hands.type(QStringLiteral(" Kochi"));
    clickInto(d.field("txtVisitorcardno"));
    hands.type(QStringLiteral("5"));
    hands.press(Qt::Key_Return);
    hands.press(Qt::Key_Return);

    const QList<StoredVisit> stored = storedVisits(d.desk.database);
    QCOMPARE(stored.size(), 1);
    // The pass stores the receptionist's edits, not the announced values.
    QCOMPARE(stored.at(0).company, QStringLiteral("Sunrise Traders Kochi"));
    QCOMPARE(stored.at(0).address, QStringLiteral("Harbour Road"));
    QCOMPARE(d.expectedState(id), (QStringList{QStringLiteral("arrived"), QStringLiteral("1")}));
    // The announcement itself is as it was.
    QCOMPARE(ExpectedVisitStore(d.desk.ctx.db).visit(id).value->company,
             QStringLiteral("Sunrise Traders"));
}

void ArrivalTest::visitWelcomedAtAnotherDeskIsLeftAsItIs()
{
    ArrivalDesk d;
    ExpectedVisit visit = announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                                    QStringLiteral("Sunrise Traders"), QStringLiteral("E1"));
    visit.address = QStringLiteral("12 Lake Road");
    const qint64 id = d.announce(visit);
    d.open();
    d.listenForArrivals();
    Hands hands{d.panel.get()};
    hands.press(Qt::Key_X, Qt::AltModifier);
    hands.press(Qt::Key_Return);
    // The visit is chosen and the card number typed, but no pass is issued yet when the other desk
    // acts.
    hands.type(QStringLiteral("8"));
    {
        // Meanwhile another desk issues pass 40 to the same visit.
        QVERIFY(d.desk.database.exec(QStringLiteral("begin")));
        QSqlQuery query(d.desk.ctx.db);
        QVERIFY(ExpectedVisitStore::recordArrival(query, id, 40).value);
        QVERIFY(d.desk.database.exec(QStringLiteral("commit")));
    }
    // Return moves to Gate Pass, and the next Return issues pass 1.
    hands.press(Qt::Key_Return);
    hands.press(Qt::Key_Return);

    // The pass is issued all the same; the visit keeps the other desk's pass.
    QCOMPARE(storedVisits(d.desk.database).size(), 1);
    QCOMPARE(d.expectedState(id), (QStringList{QStringLiteral("arrived"), QStringLiteral("40")}));
    QVERIFY2(d.desk.messenger.texts().contains(
                 QStringLiteral("Gate pass 1 is issued. The expected visit was left as it is: it "
                                "was welcomed at another desk with gate pass 40.")),
             qPrintable(d.desk.messenger.texts().join(QLatin1Char('\n'))));
    // The other desk's pass welcomed the visitor: this one tells nobody.
    QVERIFY(d.arrivalsTold.isEmpty());
}

void ArrivalTest::clickChoosesAndMissingFieldTakesTheFocus()
{
    ArrivalDesk d;
    // A host no longer among the employees: the lists stay empty for the receptionist to fill.
    ExpectedVisit visit = announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                                    QStringLiteral("Sunrise Traders"), QStringLiteral("E1"));
    visit.address = QStringLiteral("12 Lake Road");
    const qint64 id = d.announce(visit);
    // Removing E1 leaves the announcement naming an employee the host lists cannot show.
    QVERIFY(d.desk.database.exec(QStringLiteral("delete from empmast where emp_id = 'E1'")));
    d.open();
    auto *list = d.field<QListWidget>("lstExpected");
    QCOMPARE(list->count(), 1);
    const QRect row = list->visualItemRect(list->item(0));
    // A click at the middle of the only row chooses the visit, just as Return does in the other
    // tests.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QCOMPARE(d.field("txtVisitorFirstName")->text(), QStringLiteral("Priya"));
    // The host lists stay empty because E1 no longer exists.
    QVERIFY(d.field<QComboBox>("txtEmpFirst")->currentText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), d.field("txtVisitorcardno"));
    // Refresh lets go of the visit: a pass issued now is a walk-in's.
    QTest::mouseClick(d.field<QPushButton>("cmdVisitorFormRefresh"), Qt::LeftButton);
    QVERIFY(d.field("txtVisitorFirstName")->text().isEmpty());
    // Still expected, with no pass number, which reads back as "<null>".
    QCOMPARE(d.expectedState(id),
             (QStringList{QStringLiteral("expected"), QStringLiteral("<null>")}));
}

void ArrivalTest::scannedInvitationFillsThePanelOrIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: the panel is filled

    QTest::newRow("expected today") << QStringLiteral("today") << QString();
    // The forged and the altered code are refused with the same message, given for any code that
    // does not check against this site's key.
    QTest::newRow("forged with another key")
        << QStringLiteral("forged")
        << QStringLiteral("This invitation code is not valid here: it was altered, or it was not "
                          "made at this site.");
    QTest::newRow("visit number altered")
        << QStringLiteral("altered")
        << QStringLiteral("This invitation code is not valid here: it was altered, or it was not "
                          "made at this site.");
    // The refusals name the visits of the setup: 99 was never announced, 2 was cancelled and 3
    // arrived with pass 40.
    QTest::newRow("unknown visit")
        << QStringLiteral("unknown")
        << QStringLiteral("No visit is announced under this invitation (visit 99).");
    QTest::newRow("cancelled") << QStringLiteral("cancelled")
                               << QStringLiteral("This visit was cancelled (visit 2).");
    QTest::newRow("already arrived")
        << QStringLiteral("arrived")
        << QStringLiteral("This visitor was welcomed already, with gate pass 40.");
    // Visit 4 is dated kToday.addDays(1), shown as 03-03-2026.
    QTest::newRow("tomorrow's") << QStringLiteral("tomorrow")
                                << QStringLiteral("This invitation is for 03-03-2026, not for "
                                                  "today.");
    // A gate pass payload made with the same key is read, then refused as not being an invitation.
    QTest::newRow("a gate pass code")
        << QStringLiteral("pass") << QStringLiteral("This is not the code of an invitation.");
}

void ArrivalTest::scannedInvitationFillsThePanelOrIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);

    ArrivalDesk d;
    // Visit 1's host is E3, Anita Rao, so a good scan fills the last-name list with "Rao".
    ExpectedVisit visit = announced(QStringLiteral("Priya"), QStringLiteral("Menon"),
                                    QStringLiteral("Sunrise Traders"), QStringLiteral("E3"));
    visit.address = QStringLiteral("12 Lake Road");
    QCOMPARE(d.announce(visit), qint64(1));
    QCOMPARE(d.announce(announced(QStringLiteral("Arjun"), QStringLiteral("Das"),
                                  QStringLiteral("Bold Works"), QStringLiteral("E1"))),
             qint64(2));
    // Visit 2 is cancelled here.
    QVERIFY(ExpectedVisitStore(d.desk.ctx.db).cancel(2).value);
    QCOMPARE(d.announce(announced(QStringLiteral("Asha"), QStringLiteral("Pillai"),
                                  QStringLiteral("Bold Works"), QStringLiteral("E1"))),
             qint64(3));
    {
        QVERIFY(d.desk.database.exec(QStringLiteral("begin")));
        QSqlQuery query(d.desk.ctx.db);
        // Visit 3 is recorded as arrived with pass 40, in a transaction of its own.
        QVERIFY(ExpectedVisitStore::recordArrival(query, 3, 40).value);
        QVERIFY(d.desk.database.exec(QStringLiteral("commit")));
    }
    QCOMPARE(d.announce(announced(QStringLiteral("Ravi"), QStringLiteral("Iyer"),
                                  QStringLiteral("Bold Works"), QStringLiteral("E1"),
                                  kToday.addDays(1))),
             qint64(4));
    // The site's key, read from the database. Both the invitation codes and the gate pass code
    // below are made from it.
    const auto key = PassCode::ofDatabase(d.desk.ctx.db);
    QVERIFY(key.ok());
    const InvitationCode invitations = key.value.invitationCode();
    // One payload per data row. The forged one comes from an InvitationCode built on another
    // secret of the same length. The altered one has its visit number changed from 1 to 4 in the
    // text, while the rest stays as made for visit 1.
    const QHash<QString, QString> codes = {
        {QStringLiteral("today"), invitations.payloadFor(1, kToday)},
        {QStringLiteral("forged"),
         InvitationCode(QByteArray(PassCode::kSecretBytes, 'x')).payloadFor(1, kToday)},
        {QStringLiteral("altered"),
         invitations.payloadFor(1, kToday).replace(QLatin1String("KESTINV-1-"),
                                                   QLatin1String("KESTINV-4-"))},
        {QStringLiteral("unknown"), invitations.payloadFor(99, kToday)},
        {QStringLiteral("cancelled"), invitations.payloadFor(2, kToday)},
        {QStringLiteral("arrived"), invitations.payloadFor(3, kToday)},
        {QStringLiteral("tomorrow"), invitations.payloadFor(4, kToday.addDays(1))},
        {QStringLiteral("pass"), key.value.payloadFor(1)},
    };
    d.open();

    // A scanner types the code as keys and ends it with Enter.
    Hands hands{d.panel.get()};
    hands.press(Qt::Key_X, Qt::AltModifier);
    // The code is typed into the search field after Alt+X, as a scanner's keys would be, then
    // ended with Return.
    hands.type(codes.value(kind));
    hands.press(Qt::Key_Return);
    if (refusal.isEmpty()) {
        // A good scan shows no message box at all.
        QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
        QCOMPARE(d.field("txtVisitorFirstName")->text(), QStringLiteral("Priya"));
        QCOMPARE(d.field<QComboBox>("txtEmpLast")->currentText(), QStringLiteral("Rao"));
        QCOMPARE(QApplication::focusWidget(), d.field("txtVisitorcardno"));
        // Card 3, Return to Gate Pass, Return to issue; visit 1 then holds pass 1.
        hands.type(QStringLiteral("3"));
        hands.press(Qt::Key_Return);
        hands.press(Qt::Key_Return);
        QCOMPARE(d.expectedState(1), (QStringList{QStringLiteral("arrived"), QStringLiteral("1")}));
        return;
    }
    // Exactly one box, the refusal: no pass is issued, so the material question is never asked.
    QCOMPARE(d.desk.messenger.texts(), QStringList{refusal});
    QVERIFY(d.field("txtVisitorFirstName")->text().isEmpty());
    // The field is empty for the next scan, every visit of today listed again.
    QVERIFY(d.field("txtExpectedFind")->text().isEmpty());
    // Only visit 1 is offered today, since 2 is cancelled, 3 has arrived and 4 is for tomorrow.
    QCOMPARE(d.offered().size(), 1);
    QVERIFY(storedVisits(d.desk.database).isEmpty());
}

// QTEST_MAIN builds the application object the panel needs and runs each private slot as a test.
QTEST_MAIN(ArrivalTest)
#include "tst_arrival.moc"
