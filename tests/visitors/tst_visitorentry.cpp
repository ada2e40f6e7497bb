// The visitor entry panel driven through its widgets: the checks of "Gate Pass", issuing a
// pass, the look-ups, the items frame, the slip window's Back and a printer that fails.
#include "VisitorFixtures.h"
#include "data/Connection.h"
#include "desk/Titles.h"
#include "support/DropProxy.h"
#include "support/FullDisk.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/GatePassChecks.h"
#include "visitors/GatePassWindow.h"
#include "visitors/ItemsFrame.h"
#include "visitors/PassCode.h"
#include "visitors/VisitorEntryPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Drives the visitor entry panel through its child widgets, found by object name, the way a desk
// operator would, and checks what each action leaves in the recording messenger, in
// visitor_information and in the gate pass slip window. EntryDesk builds a TestDesk, builds a
// panel on that desk's context, seeds the staff and only then prepares the panel; the tests that
// need other rows call prepareAtStartUp again after writing them. Most tests fill a visit that
// passes every check, change one field, press "Gate Pass" and queue the messenger's answers to the
// questions that follow. The staff seed, storedVisits, storedItems and sampleVisit come from the
// shared fixtures, and initTestCase installs the disk-full layer before any case runs.
struct EntryDesk
{
    // Declared before panel, so C++ member order constructs it first and the panel's context
    // refers to a desk that already exists.
    TestDesk desk;
    // Every message, clock reading and row the panel produces goes through this context, which is
    // how the tests observe it.
    VisitorEntryPanel panel{desk.ctx};

    // Staff rows go in before prepareAtStartUp, so the panel is prepared against a database that
    // already holds them.
    EntryDesk()
    {
        seedStaff(desk.database);
        panel.prepareAtStartUp();
    }
    // These look-ups return null when no child has the name; callers dereference the result
    // directly.
    QLineEdit *edit(const char *name) const
    {
        return panel.findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QComboBox *list(const char *name) const
    {
        return panel.findChild<QComboBox *>(QString::fromLatin1(name));
    }
    QPlainTextEdit *address() const
    {
        return panel.findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"));
    }
    QPushButton *button(const char *name) const
    {
        return panel.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QString gatePassLabel() const
    {
        // The label holds the number the next "Gate Pass" press is expected to use, shown as plain
        // text.
        return panel.findChild<QLabel *>(QStringLiteral("lblGatePassNum"))->text();
    }
    // Sets a field by its control name, whatever its kind.
    void set(const QString &name, const QString &value) const
    {
        // Picks the setter by widget kind: a line edit takes text, a plain text edit takes plain
        // text, an editable combo takes edit text, and a fixed list takes the index findText
        // returns. An empty value that is not among the list's entries gives index -1, which
        // clears the selection; the "purpose not chosen" row depends on that.
        QWidget *field = panel.findChild<QWidget *>(name);
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(value);
        else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
            text->setPlainText(value);
        else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->isEditable())
            combo->setEditText(value);
        else if (combo)
            combo->setCurrentIndex(combo->findText(value));
    }
    // A visit that passes every check: Priya Menon to see Ravi Kumar Nair of Finance.
    void fillValidVisit() const
    {
        set(QStringLiteral("txtVisitorFirstName"), QStringLiteral("Priya"));
        set(QStringLiteral("txtVisitorMiddleName"), QString());
        set(QStringLiteral("txtVisitorLastName"), QStringLiteral("Menon"));
        set(QStringLiteral("txtCompany"), QStringLiteral("Sunrise Traders"));
        set(QStringLiteral("txtcontact"), QStringLiteral("04842345678"));
        set(QStringLiteral("txtAddr"), QStringLiteral("12 Lake Road, Kochi"));
        set(QStringLiteral("txtVisitorcardno"), QStringLiteral("0001"));
        set(QStringLiteral("txtpurpose"), QStringLiteral("Official"));
        set(QStringLiteral("txtDeptName"), QStringLiteral("FIN"));
        set(QStringLiteral("txtEmpFirst"), QStringLiteral("Ravi"));
        set(QStringLiteral("txtEmpMiddle"), QStringLiteral("Kumar"));
        set(QStringLiteral("txtEmpLast"), QStringLiteral("Nair"));
        set(QStringLiteral("txtEmail"), QStringLiteral("ravi.nair@example.com"));
        set(QStringLiteral("txtDept"), QStringLiteral("Finance"));
        set(QStringLiteral("txtEmpID"), QStringLiteral("E1"));
    }
    // A real mouse click rather than a direct call, so a disabled button takes no click and the
    // press does nothing.
    void pressGatePass() const
    {
        QTest::mouseClick(button("cmdVisitorGatepassEntry"), Qt::LeftButton);
    }
    // Counts every row, including rows a test inserts directly, so the expected numbers include
    // those rows.
    int visitCount() const
    {
        return desk.database.scalar(QStringLiteral("select count(*) from visitor_information"))
            .toInt();
    }
    // Focus checks only mean something in an active window. A QVERIFY failure here returns from
    // this helper only, and the calling test carries on.
    void showActive()
    {
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }
};

// Slip fields are either line edits or labels. The line edit is tried first and the label is the
// fallback, so a name that matches neither dereferences null.
QString slipText(const GatePassWindow *slip, const char *name)
{
    if (auto *line = slip->findChild<QLineEdit *>(QString::fromLatin1(name)))
        return line->text();
    return slip->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Keeps the entries in list order, so comparisons also check the order.
QStringList items(const QComboBox *combo)
{
    QStringList all;
    for (int i = 0; i < combo->count(); ++i)
        all << combo->itemText(i);
    return all;
}

} // namespace

// QtTest runs each private slot as a test case; a slot with a matching _data slot runs once for
// each row of that table.
class VisitorEntryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failedCheckFocusesItsField_data();
    void failedCheckFocusesItsField();
    void acceptedVisits_data();
    void acceptedVisits();
    void issueStoresTheVisitAtTheMomentOfIssue();
    void aNumberShownBeforeAnotherDeskIssuedIsNotStoredTwice();
    void withTheServerAwayNoSlipShowsAndTheEntryIsKept();
    void aFullDiskAtTheCommitIsNamedAndTheEntryKept();
    void yesOpensTheItemsAndOkShowsTheSlip();
    void aPrinterThatFailsReturnsToTheEntryPanelSilently();
    void savingAsPdfWhereNoFileCanBeWrittenSaysSo();
    void firstNameLooksUpTheEarlierVisit();
    void longestAcceptedValueFitsItsField_data();
    void longestAcceptedValueFitsItsField();
    void anEarlierVisitWithoutTelephoneLeavesTheFieldEmpty();
    void aBlankFirstNameIsRefused();
    void employeeCascade();
    void enterMovesTheFocus_data();
    void enterMovesTheFocus();
    void keyRulesOfTheNameAndTelephoneFields();
    void namesAreTypedAcrossTheirFieldsAsWritten();
    void refreshStartsTheNextVisit();
    void anOpenPassOfTheVisitorIsNamedBeforeAnythingIsStored_data();
    void anOpenPassOfTheVisitorIsNamedBeforeAnythingIsStored();
};

// SQLite files of this process go through a layer that can make the disk full.
void VisitorEntryTest::initTestCase() { QVERIFY(FullDisk::install()); }

void VisitorEntryTest::failedCheckFocusesItsField_data()
{
    // What each check says is the use case's table (tst_gatepassissue); here, what the panel
    // does with a failed check: one message, nothing stored, and the field it names takes the
    // focus.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("focus");
    const auto row = [](const char *name, const char *field, const QString &value,
                        const char *focus) {
        QTest::newRow(name) << QString::fromLatin1(field) << value << QString::fromLatin1(focus);
    };
    // "all" is not a field name; the test body treats it specially and clears the whole form.
    row("everything empty: the first name is named first", "all", QString(), "txtVisitorFirstName");
    row("first name empty", "txtVisitorFirstName", QString(), "txtVisitorFirstName");
    row("last name of 26 letters", "txtVisitorLastName", QString(26, QLatin1Char('m')),
        "txtVisitorLastName");
    row("middle name numeric", "txtVisitorMiddleName", QStringLiteral("12"),
        "txtVisitorMiddleName");
    row("company numeric", "txtCompany", QStringLiteral("2024"), "txtCompany");
    row("telephone not a number", "txtcontact", QStringLiteral("98-45"), "txtcontact");
    row("address of 61 characters", "txtAddr", QString(61, QLatin1Char('a')), "txtAddr");
    row("card number A1", "txtVisitorcardno", QStringLiteral("A1"), "txtVisitorcardno");
    row("purpose not chosen", "txtpurpose", QString(), "txtpurpose");
    row("employee first name empty", "txtEmpFirst", QString(), "txtEmpFirst");
    row("employee last name empty", "txtEmpLast", QString(), "txtEmpLast");
    row("mail id empty", "txtEmail", QString(), "txtEmail");
    row("mail id with two @", "txtEmail", QStringLiteral("ravi@nair@example.com"), "txtEmail");
}

// Each row starts from a valid visit and breaks one thing, so the check that fails must be the one
// the row is about.
void VisitorEntryTest::failedCheckFocusesItsField()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, focus);
    EntryDesk d;
    d.showActive();
    d.fillValidVisit();
    // refresh clears the form but leaves the purpose set, so the purpose is emptied as well. The
    // test then expects the first name to be reported ahead of every other empty field.
    if (field == QLatin1String("all")) {
        d.panel.refresh();
        d.set(QStringLiteral("txtpurpose"), QString());
    } else {
        d.set(field, value);
    }
    d.pressGatePass();
    // Exactly one information message with the version title, no stored row, the button still
    // enabled and no slip: the press stops at the first failed check.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(!d.desk.messenger.last().text.isEmpty());
    QCOMPARE(d.desk.messenger.last().title, kTitleVersion);
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    QCOMPARE(d.visitCount(), 0);
    QVERIFY(d.button("cmdVisitorGatepassEntry")->isEnabled());
    QVERIFY(!d.panel.slipWindow());
    // The field the check names takes the focus, ready to be put right.
    auto *named = d.panel.findChild<QWidget *>(focus);
    QVERIFY(named);
    // An editable combo passes its focus to its inner line edit, so a focused child of the named
    // widget also counts.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused == named || named->isAncestorOf(focused),
             qPrintable(focused ? focused->objectName() : QStringLiteral("none")));
}

// Each row changes one field of the valid visit to a value that must still be stored.
void VisitorEntryTest::acceptedVisits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("middle name empty") << QStringLiteral("txtVisitorMiddleName") << QString();
    QTest::newRow("middle name in letters")
        << QStringLiteral("txtVisitorMiddleName") << QStringLiteral("Rose");
    QTest::newRow("card number 0001")
        << QStringLiteral("txtVisitorcardno") << QStringLiteral("0001");
    QTest::newRow("company with an apostrophe")
        << QStringLiteral("txtCompany") << QStringLiteral("O'Neil & Sons");
    QTest::newRow("first name of 15 letters")
        << QStringLiteral("txtVisitorFirstName") << QStringLiteral("Bartholomewsson");
}

void VisitorEntryTest::acceptedVisits()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    EntryDesk d;
    // With "No" as the answer, no items frame opens. The only message is then the materials
    // question, which shows that every check passed.
    d.desk.messenger.defaultAnswer = false;
    d.fillValidVisit();
    d.set(field, value);
    d.pressGatePass();
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Any Material carried by the visitor ?")});
    QCOMPARE(d.visitCount(), 1);
}

void VisitorEntryTest::issueStoresTheVisitAtTheMomentOfIssue()
{
    EntryDesk d;
    d.desk.messenger.answers = {false};
    d.fillValidVisit();
    // The panel was opened at 09:15 on 2 March; the visitor is registered at 11:42:07.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 42, 7)));
    d.pressGatePass();

    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QCOMPARE(visits.size(), 1);
    const StoredVisit &row = visits.constFirst();
    // On an empty table the first pass gets number 1.
    QCOMPARE(row.number.toLongLong(), 1);
    QCOMPARE(row.firstName, QStringLiteral("Priya"));
    QCOMPARE(row.middleName, QString());
    QCOMPARE(row.telephone.toString(), QStringLiteral("04842345678")); // the leading zero is kept
    QCOMPARE(row.employeeId, QStringLiteral("E1"));
    // The stored purpose carries a trailing space ("Official "), while the slip's purpose (further
    // down) does not; the test pins both forms.
    QCOMPARE(row.purpose, QStringLiteral("Official "));
    QCOMPARE(row.meetingDate, QDate(2026, 3, 2));
    QCOMPARE(row.timeIn, QTime(11, 42, 7));
    QVERIFY(!row.timedOut);
    QCOMPARE(d.edit("txtTimeIn")->text(), QStringLiteral("11:42:07"));
    QCOMPARE(d.gatePassLabel(), QStringLiteral("1"));
    // After a pass is issued, "Gate Pass" stays disabled until the form is refreshed or the slip
    // is printed.
    QVERIFY(!d.button("cmdVisitorGatepassEntry")->isEnabled());

    // The materials question is a question with no icon, unlike the information icon of the check
    // messages.
    const RecordingMessenger::Shown question = d.desk.messenger.last();
    QVERIFY(question.question);
    QCOMPARE(question.text, QStringLiteral("Any Material carried by the visitor ?"));
    QCOMPARE(question.title, kTitleVersion);
    QCOMPARE(question.icon, MessageIcon::None);

    // No: the slip at once, no items frame.
    GatePassWindow *slip = d.panel.slipWindow();
    QVERIFY(slip && slip->isVisible());
    QVERIFY(!d.panel.itemsFrame()->isVisible());
    QCOMPARE(slip->windowTitle(), QStringLiteral("Gate Pass Slip"));
    QCOMPARE(slipText(slip, "lblGatePass"), QStringLiteral("1"));
    QCOMPARE(slipText(slip, "txtVisitorFirstName"), QStringLiteral("Priya"));
    QCOMPARE(slipText(slip, "txtVisitorLastName"), QStringLiteral("Menon"));
    QCOMPARE(slipText(slip, "txtCompany"), QStringLiteral("Sunrise Traders"));
    // The slip's date field reads day, month, year, separated by dashes.
    QCOMPARE(slipText(slip, "txtDate"), QStringLiteral("03-02-2026"));
    QCOMPARE(slipText(slip, "txtTimeIn"), QStringLiteral("11:42:07"));
    QCOMPARE(slipText(slip, "txtDept"), QStringLiteral("Finance"));
    QCOMPARE(slipText(slip, "txtEmpFirstName"), QStringLiteral("Ravi"));
    QCOMPARE(slipText(slip, "txtEmpMiddleName"), QStringLiteral("Kumar"));
    QCOMPARE(slipText(slip, "txtEmpLastName"), QStringLiteral("Nair"));
    QCOMPARE(slipText(slip, "lblvisitorcardno"), QStringLiteral("0001"));
    QCOMPARE(slipText(slip, "txtitem1"), QString());
    QCOMPARE(slip->slip().purpose, QStringLiteral("Official"));
    // visitorName joins first, middle and last names with single spaces, so an empty middle name
    // leaves two spaces between the other two.
    QCOMPARE(slip->slip().visitorName(), QStringLiteral("Priya  Menon"));

    // The same entry cannot be stored twice.
    d.panel.issueGatePass();
    QCOMPARE(d.visitCount(), 1);

    // Back: nothing printed or stored, the panel keeps the visit, "Gate Pass" stays disabled.
    const int shown = d.desk.messenger.shown.size();
    QTest::mouseClick(slip->findChild<QPushButton *>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QVERIFY(!slip->isVisible());
    QVERIFY(d.panel.isVisible());
    QCOMPARE(d.desk.messenger.shown.size(), shown);
    QCOMPARE(d.edit("txtVisitorFirstName")->text(), QStringLiteral("Priya"));
    QVERIFY(!d.button("cmdVisitorGatepassEntry")->isEnabled());
    // An empty first item and a null quantity show that Back wrote nothing to the stored visit.
    QCOMPARE(storedVisits(d.desk.database).constFirst().item1, QString());
    QVERIFY(storedVisits(d.desk.database).constFirst().itemQuantity.isNull());
}

void VisitorEntryTest::aNumberShownBeforeAnotherDeskIssuedIsNotStoredTwice()
{
    EntryDesk d;
    d.desk.messenger.answers = {false};
    // The label shows 1 before a row numbered 1 is written directly, the way another desk would
    // write it.
    QCOMPARE(d.gatePassLabel(), QStringLiteral("1"));
    KEST_VERIFY_SQL(
        d.desk.database,
        QStringLiteral("insert into visitor_information (gatepass_num, first_name) values (?, ?)"),
        {1, QStringLiteral("Arun")});
    d.fillValidVisit();
    d.pressGatePass();
    // The press must not reuse the number 1 it showed earlier; it stores 2, and the label and the
    // slip both move to 2.
    QCOMPARE(d.visitCount(), 2);
    QCOMPARE(storedVisits(d.desk.database).at(1).number.toLongLong(), 2);
    QCOMPARE(d.gatePassLabel(), QStringLiteral("2"));
    QCOMPARE(slipText(d.panel.slipWindow(), "lblGatePass"), QStringLiteral("2"));
}

void VisitorEntryTest::withTheServerAwayNoSlipShowsAndTheEntryIsKept()
{
    // Only a server connection can drop in the middle of a session, so this case runs only against
    // Postgres.
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file has no server to lose");
    TestDesk desk;
    seedStaff(desk.database);
    // The proxy forwards to the real server, and only the panel connects through it; refusing cuts
    // the panel off while desk.database still counts rows directly.
    DropProxy proxy(quint16(DatabaseLocation::parse(desk.database.location()).port));
    DatabaseLocation throughProxy = DatabaseLocation::parse(desk.database.location());
    throughProxy.port = proxy.port();
    // A separate Qt connection name, so this connection can be removed on its own after the block
    // ends.
    const QString name = QStringLiteral("proxied desk");
    {
        const Database::Opened opened = Database::open(throughProxy, name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        // The context shares the desk's clock, messenger and settings, uses a default Session and
        // passes null last.
        DeskContext ctx{opened.db, desk.clock, desk.messenger, desk.settings, Session{}, nullptr};
        VisitorEntryPanel panel(ctx);
        panel.prepareAtStartUp();
        // A copy of EntryDesk::set, needed because this panel is built outside an EntryDesk.
        const auto set = [&panel](const char *field, const QString &value) {
            QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(field));
            if (auto *line = qobject_cast<QLineEdit *>(widget))
                line->setText(value);
            else if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
                text->setPlainText(value);
            else if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->isEditable())
                combo->setEditText(value);
            else if (combo)
                combo->setCurrentIndex(combo->findText(value));
        };
        set("txtVisitorFirstName", QStringLiteral("Priya"));
        set("txtVisitorLastName", QStringLiteral("Menon"));
        set("txtCompany", QStringLiteral("Sunrise Traders"));
        set("txtcontact", QStringLiteral("4842345678"));
        set("txtAddr", QStringLiteral("12 Lake Road, Kochi"));
        set("txtVisitorcardno", QStringLiteral("0001"));
        set("txtpurpose", QStringLiteral("Official"));
        set("txtDeptName", QStringLiteral("FIN"));
        set("txtEmpFirst", QStringLiteral("Ravi"));
        set("txtEmpMiddle", QStringLiteral("Kumar"));
        set("txtEmpLast", QStringLiteral("Nair"));
        set("txtEmail", QStringLiteral("ravi.nair@example.com"));
        set("txtDept", QStringLiteral("Finance"));
        set("txtEmpID", QStringLiteral("E1"));
        // "No" to the materials question once the press succeeds, so the slip shows directly.
        desk.messenger.answers = {false};
        auto *gatePass = panel.findChild<QPushButton *>(QStringLiteral("cmdVisitorGatepassEntry"));

        // While the proxy refuses, the press must show exactly the connection-lost text, open no
        // slip, keep the button enabled and the typed fields, and store nothing.
        proxy.setRefusing(true);
        QTest::mouseClick(gatePass, Qt::LeftButton);
        QCOMPARE(desk.messenger.texts(), QStringList{connectionLostError().text()});
        QVERIFY(!panel.slipWindow());
        QVERIFY(gatePass->isEnabled());
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("txtVisitorFirstName"))->text(),
                 QStringLiteral("Priya"));
        QCOMPARE(desk.database.scalar(QStringLiteral("select count(*) from visitor_information"))
                     .toInt(),
                 0);

        // The server is back: the same press stores one pass and shows its slip.
        proxy.setRefusing(false);
        // The unchanged form, pressed again, stores one pass with number 1, so the failed attempt
        // used up no number.
        QTest::mouseClick(gatePass, Qt::LeftButton);
        QVERIFY(panel.slipWindow() && panel.slipWindow()->isVisible());
        QCOMPARE(slipText(panel.slipWindow(), "lblGatePass"), QStringLiteral("1"));
        QCOMPARE(desk.database.scalar(QStringLiteral("select count(*) from visitor_information"))
                     .toInt(),
                 1);
        // Closed before the block ends, so the panel and the connection go away before the name is
        // removed.
        panel.slipWindow()->close();
    }
    // Qt expects a named connection to be removed only after every object using it is gone; the
    // block above ensures that.
    QSqlDatabase::removeDatabase(name);
}

void VisitorEntryTest::aFullDiskAtTheCommitIsNamedAndTheEntryKept()
{
    // The full-disk layer only covers SQLite files, so Postgres runs skip this case.
    if (TestDatabase::usingPostgres())
        QSKIP("concerns a SQLite file");
    EntryDesk d;
    d.desk.messenger.answers = {false};
    // The site's key, which the first pass makes, is there: the commit of the visit is the
    // first thing to write.
    QVERIFY(PassCode::ofDatabase(d.desk.ctx.db).ok());
    d.fillValidVisit();
    // A first name that differs from the valid visit shows that the typed form, and not some
    // earlier value, survives the failure.
    d.set(QStringLiteral("txtVisitorFirstName"), QStringLiteral("Asha"));

    // The visit is written into the log at the commit, and the disk has no room for it.
    FullDisk::setFull(true);
    d.pressGatePass();
    FullDisk::setFull(false);
    // One message naming the full disk, no row, no visible slip, and the typed fields left as they
    // were.
    QCOMPARE(d.desk.messenger.texts().size(), 1);
    QVERIFY2(d.desk.messenger.last().text.contains(QLatin1String("cannot grow: the disk is full")),
             qPrintable(d.desk.messenger.last().text));
    QCOMPARE(d.visitCount(), 0);
    QVERIFY(!d.panel.slipWindow() || !d.panel.slipWindow()->isVisible());
    QCOMPARE(d.edit("txtVisitorFirstName")->text(), QStringLiteral("Asha"));
    QCOMPARE(d.edit("txtCompany")->text(), QStringLiteral("Sunrise Traders"));

    // With room again, the same entry is stored once.
    d.pressGatePass();
    QCOMPARE(d.visitCount(), 1);
    QCOMPARE(storedVisits(d.desk.database).constFirst().firstName, QStringLiteral("Asha"));
    QVERIFY(d.panel.slipWindow() && d.panel.slipWindow()->isVisible());
}

void VisitorEntryTest::yesOpensTheItemsAndOkShowsTheSlip()
{
    EntryDesk d;
    d.showActive();
    // "Yes" to the materials question opens the items frame instead of the slip.
    d.desk.messenger.answers = {true};
    ItemsFrame *frame = d.panel.itemsFrame();
    frame->totalField()->setText(QStringLiteral("3")); // left from an earlier visitor
    d.fillValidVisit();
    d.pressGatePass();
    QVERIFY(frame->isVisible());
    QVERIFY(!d.panel.slipWindow());
    // The total left over from an earlier visitor is expected to be cleared when the frame opens
    // for a new pass.
    QCOMPARE(frame->totalText(), QString());
    // QTRY_COMPARE waits through the event loop, because the focus may move only after pending
    // events are handled.
    QTRY_COMPARE(QApplication::focusWidget(), frame->itemField(0));

    typeKeys(frame->itemField(0), QStringLiteral("Laptop"));
    frame->serialField(0)->setText(QStringLiteral("SN-1"));
    clickInto(frame->itemField(2));
    // In enterMovesTheFocus the third item field passes focus to "Gate Pass"; here that button is
    // disabled, so Enter must land on the total field.
    pressEnter(frame->itemField(2)); // "Gate Pass" is disabled now
    QCOMPARE(QApplication::focusWidget(), frame->totalField());

    // No total, or one that is not a number: nothing is stored.
    for (const QString &total : {QString(), QStringLiteral("x")}) {
        d.desk.messenger.clear();
        frame->totalField()->setText(total);
        QTest::mouseClick(frame->okButton(), Qt::LeftButton);
        QCOMPARE(d.desk.messenger.texts(),
                 QStringList{QStringLiteral("Enter the Total Quantity of items carried!")});
        QCOMPARE(storedItems(d.desk.database, 1), QStringList());
        QVERIFY(!d.panel.slipWindow());
    }

    frame->totalField()->setText(QStringLiteral("1"));
    QTest::mouseClick(frame->okButton(), Qt::LeftButton);
    // Each stored item reads serial/name/total, and all three rows are stored even when empty:
    // "SN-1/Laptop/1", then "//1" twice.
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("SN-1/Laptop/1"), QStringLiteral("//1"),
                          QStringLiteral("//1")}));
    QCOMPARE(storedVisits(d.desk.database).constFirst().itemQuantity.toInt(), 1);
    GatePassWindow *slip = d.panel.slipWindow();
    QVERIFY(slip && slip->isVisible());
    QCOMPARE(slipText(slip, "txtitem1"), QStringLiteral("Laptop"));
    QCOMPARE(slipText(slip, "txtitem2"), QString());
    QCOMPARE(slip->slip().purpose, QStringLiteral("Official"));

    // Back, a second item, Ok again: the pass's items are replaced, not added to.
    slip->back();
    QVERIFY(frame->isVisible());
    frame->itemField(1)->setText(QStringLiteral("Camera"));
    frame->serialField(1)->setText(QStringLiteral("C-7"));
    frame->totalField()->setText(QStringLiteral("2"));
    QTest::mouseClick(frame->okButton(), Qt::LeftButton);
    QCOMPARE(storedItems(d.desk.database, 1),
             (QStringList{QStringLiteral("SN-1/Laptop/2"), QStringLiteral("C-7/Camera/2"),
                          QStringLiteral("//2")}));
    QCOMPARE(slipText(slip, "txtitem2"), QStringLiteral("Camera"));
    // Storing the items again leaves a single visit row.
    QCOMPARE(d.visitCount(), 1);
    slip->back();
}

void VisitorEntryTest::aPrinterThatFailsReturnsToTheEntryPanelSilently()
{
    EntryDesk d;
    d.desk.messenger.answers = {false};
    d.fillValidVisit();
    d.pressGatePass();
    GatePassWindow *slip = d.panel.slipWindow();
    QVERIFY(slip);
    // A PDF printer aimed into a folder that does not exist, so printing cannot write its file.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(d.desk.database.folder()
                              + QStringLiteral("/no/such/folder/pass.pdf"));
    slip->setPrinter(&printer);
    const int shown = d.desk.messenger.shown.size();
    // The clock moves before printing so the test can check that the fresh form takes the new
    // time.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));

    QTest::mouseClick(slip->findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // The failed print adds no message. The slip closes and the panel is cleared for the next
    // visitor: number 2, the new time, "Gate Pass" enabled and the items frame hidden.
    QCOMPARE(d.desk.messenger.shown.size(), shown);
    QVERIFY(!slip->isVisible());
    QVERIFY(d.panel.isVisible());
    QCOMPARE(d.edit("txtVisitorFirstName")->text(), QString());
    QCOMPARE(d.edit("txtVisitorcardno")->text(), QString());
    QCOMPARE(d.edit("txtTimeIn")->text(), QStringLiteral("12:00:00"));
    QCOMPARE(d.gatePassLabel(), QStringLiteral("2"));
    QVERIFY(d.button("cmdVisitorGatepassEntry")->isEnabled());
    QVERIFY(!d.panel.itemsFrame()->isVisible());
    // The visit stays as "Gate Pass" stored it: one row, open.
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QCOMPARE(visits.size(), 1);
    QVERIFY(!visits.constFirst().timedOut);
}

void VisitorEntryTest::savingAsPdfWhereNoFileCanBeWrittenSaysSo()
{
    EntryDesk d;
    d.desk.messenger.answers = {false};
    d.fillValidVisit();
    d.pressGatePass();
    GatePassWindow *slip = d.panel.slipWindow();
    const QString path = d.desk.database.folder() + QStringLiteral("/no/such/folder/pass.pdf");
    // The chooser stands in for the file dialog. It captures path by reference, which stays alive
    // until the test returns.
    slip->setPdfPathChooser([&](const QString &) { return path; });
    d.desk.messenger.clear();
    QTest::mouseClick(slip->findChild<QPushButton *>(QStringLiteral("cmdSavePdf")), Qt::LeftButton);
    // An unwritable path gives one warning that quotes the path, and the slip stays open so the
    // operator can try again.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(d.desk.messenger.lastText().contains(path));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Warning);
    QVERIFY(slip->isVisible());

    // Cancelling the file choice does nothing at all.
    slip->setPdfPathChooser([](const QString &) { return QString(); });
    d.desk.messenger.clear();
    QTest::mouseClick(slip->findChild<QPushButton *>(QStringLiteral("cmdSavePdf")), Qt::LeftButton);
    QVERIFY(d.desk.messenger.shown.isEmpty());
    slip->back();
}

void VisitorEntryTest::longestAcceptedValueFitsItsField_data()
{
    using namespace visitLimits;
    // Each row types the longest value that must still be accepted into an emptied field, then
    // stores the visit.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Where the field takes fewer characters than the check allows, its own limit is the longest.
    QTest::newRow("first name") << QStringLiteral("txtVisitorFirstName")
                                << QString(kFirstNameTyped, QLatin1Char('p'));
    QTest::newRow("last name") << QStringLiteral("txtVisitorLastName")
                               << QString(kNameChecked, QLatin1Char('m'));
    QTest::newRow("company") << QStringLiteral("txtCompany")
                             << QString(kCompanyChecked, QLatin1Char('c'));
    QTest::newRow("telephone") << QStringLiteral("txtcontact")
                               << QString(kTelephoneTyped, QLatin1Char('9'));
    QTest::newRow("address") << QStringLiteral("txtAddr")
                             << QString(kAddressChecked, QLatin1Char('a'));
}

// The first name and the telephone take their field's typed limit; the last name, company and
// address take the check's limit.
void VisitorEntryTest::longestAcceptedValueFitsItsField()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    EntryDesk d;
    d.showActive();
    d.fillValidVisit();
    QWidget *widget = d.panel.findChild<QWidget *>(field);
    QVERIFY(widget);
    // The valid visit already filled the field, so it is emptied first and the typed value stands
    // alone.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->clear();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
        text->clear();
    // Typing through key events means the field's length limit and key filter both apply, as they
    // would for an operator.
    clickInto(widget);
    typeKeys(widget, value);
    const auto *line = qobject_cast<QLineEdit *>(widget);
    const QString shown =
        line ? line->text() : qobject_cast<QPlainTextEdit *>(widget)->toPlainText();
    QCOMPARE(shown, value);
    // 32767 is QLineEdit's default maxLength. A field with a lower limit must stop exactly at the
    // longest accepted value, for example 15 letters for the first name.
    if (line && line->maxLength() < 32767) // a field with a limit of its own takes no more
        QCOMPARE(line->maxLength(), value.size());
    d.desk.messenger.answers = {false};
    d.pressGatePass();
    QCOMPARE(d.visitCount(), 1);
}

void VisitorEntryTest::anEarlierVisitWithoutTelephoneLeavesTheFieldEmpty()
{
    EntryDesk d;
    // A QVariant built from a LongLong metatype with no value binds a typed SQL null into
    // contact_no.
    KEST_VERIFY_SQL(d.desk.database,
                    QStringLiteral("insert into visitor_information (gatepass_num, first_name, "
                                   "last_name, contact_no) values (?, ?, ?, ?)"),
                    {1, QStringLiteral("Priya"), QStringLiteral("Menon"),
                     QVariant(QMetaType(QMetaType::LongLong))});
    d.showActive();
    QLineEdit *first = d.edit("txtVisitorFirstName");
    // Typing the first name and then leaving the field runs the look-up that fills the last name.
    // The null telephone must leave its field empty.
    clickInto(first);
    typeKeys(first, QStringLiteral("Priya"));
    clickInto(d.edit("txtVisitorMiddleName"));
    QCOMPARE(d.edit("txtVisitorLastName")->text(), QStringLiteral("Menon"));
    QCOMPARE(d.edit("txtcontact")->text(), QString());
}

void VisitorEntryTest::firstNameLooksUpTheEarlierVisit()
{
    EntryDesk d;
    // The earlier visit goes in through VisitStore, so it is stored the way an issued pass is.
    QVERIFY(VisitStore(d.desk.database.db()).issue(sampleVisit()).ok());
    d.showActive();
    QLineEdit *first = d.edit("txtVisitorFirstName");
    clickInto(first);
    // Typed in lower case, yet the look-up still finds the earlier visit.
    typeKeys(first, QStringLiteral("priya"));
    clickInto(d.edit("txtVisitorcardno"));
    QCOMPARE(d.edit("txtVisitorMiddleName")->text(), QString());
    QCOMPARE(d.edit("txtVisitorLastName")->text(), QStringLiteral("Menon"));
    QCOMPARE(d.address()->toPlainText(), QStringLiteral("12 Lake Road, Kochi"));
    QCOMPARE(d.edit("txtCompany")->text(), QStringLiteral("Sunrise Traders"));
    QCOMPARE(d.edit("txtcontact")->text(), QStringLiteral("04842345678")); // its leading zero kept

    // A correction survives passing through the first name again.
    d.edit("txtVisitorLastName")->setText(QStringLiteral("Menon-Iyer"));
    clickInto(first);
    clickInto(d.edit("txtVisitorcardno"));
    QCOMPARE(d.edit("txtVisitorLastName")->text(), QStringLiteral("Menon-Iyer"));

    // A name without an earlier visit leaves the fields as typed.
    clickInto(first);
    pressKey(first, Qt::Key_Home);
    pressKey(first, Qt::Key_End, Qt::ShiftModifier);
    typeKeys(first, QStringLiteral("Zoya"));
    clickInto(d.edit("txtVisitorcardno"));
    QCOMPARE(d.edit("txtVisitorLastName")->text(), QStringLiteral("Menon-Iyer"));
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void VisitorEntryTest::aBlankFirstNameIsRefused()
{
    EntryDesk d;
    d.showActive();
    QLineEdit *first = d.edit("txtVisitorFirstName");
    // A single space counts as blank. Leaving the field is refused with a message under the
    // application title, and the focus goes back to the first name.
    first->setText(QStringLiteral(" "));
    clickInto(first);
    clickInto(d.edit("txtCompany"));
    QTRY_COMPARE(d.desk.messenger.texts(),
                 QStringList{QStringLiteral("Please Enter the visitor first Name")});
    QCOMPARE(d.desk.messenger.last().title, kTitleApp);
    QTRY_COMPARE(QApplication::focusWidget(), first);
}

void VisitorEntryTest::employeeCascade()
{
    EntryDesk d;
    d.showActive();
    QComboBox *purpose = d.list("txtpurpose");
    QComboBox *dept = d.list("txtDeptName");
    QComboBox *first = d.list("txtEmpFirst");
    QComboBox *middle = d.list("txtEmpMiddle");
    QComboBox *last = d.list("txtEmpLast");
    // The purpose list holds two fixed entries, in this order.
    QCOMPARE(items(purpose), (QStringList{QStringLiteral("Official"), QStringLiteral("Personal")}));

    // Leaving the purpose lists the departments; leaving it again does not list them twice.
    for (int pass = 0; pass < 2; ++pass) {
        clickInto(purpose);
        clickInto(dept);
        QCOMPARE(items(dept), (QStringList{QStringLiteral("ADM"), QStringLiteral("FIN")}));
        QCOMPARE(dept->currentText(), QString());
    }
    // The department is typed in lower case, and its employees are still listed.
    dept->setEditText(QStringLiteral("fin"));
    d.edit("txtEmail")->setText(QStringLiteral("left@over.com"));
    clickInto(first);
    QCOMPARE(items(first), (QStringList{QStringLiteral("Meena"), QStringLiteral("Ravi")}));
    QCOMPARE(d.edit("txtEmail")->text(), QString()); // entering the first name empties it

    // Index 1 chooses the second listed first name.
    first->setCurrentIndex(1);
    clickInto(middle);
    // The middle-name list starts with an empty entry, which is how a staff member with no middle
    // name can be chosen.
    QCOMPARE(items(middle), (QStringList{QString(), QStringLiteral("Kumar")}));
    middle->setCurrentIndex(1);
    clickInto(last);
    // Choosing the last name and leaving the field fills the mail id, department and employee id
    // of the chosen person.
    QCOMPARE(items(last), QStringList{QStringLiteral("Nair")});
    last->setCurrentIndex(0);
    clickInto(d.edit("txtVisitorcardno"));
    QCOMPARE(d.edit("txtEmail")->text(), QStringLiteral("ravi.nair@example.com"));
    QCOMPARE(d.edit("txtDept")->text(), QStringLiteral("Finance"));
    QCOMPARE(d.edit("txtEmpID")->text(), QStringLiteral("E1"));

    // Ravi Shah has an empty middle name: choosing none still finds him.
    clickInto(first);
    clickInto(middle);
    // An empty middle name narrows the last names to the person whose middle name is empty.
    middle->setEditText(QString());
    clickInto(last);
    QCOMPARE(items(last), QStringList{QStringLiteral("Shah")});
    last->setCurrentIndex(0);
    clickInto(d.edit("txtVisitorcardno"));
    QCOMPARE(d.edit("txtEmpID")->text(), QStringLiteral("E2"));
    // The whole cascade runs without a single message.
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void VisitorEntryTest::enterMovesTheFocus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each pair says where Enter in the first field must put the focus; the last item field and
    // the mail id lead to "Gate Pass".
    const QList<std::pair<const char *, const char *>> moves = {
        {"txtVisitorFirstName", "txtVisitorMiddleName"},
        {"txtVisitorMiddleName", "txtVisitorLastName"},
        {"txtVisitorLastName", "txtCompany"},
        {"txtCompany", "txtcontact"},
        {"txtcontact", "txtAddr"},
        {"txtpurpose", "txtDeptName"},
        {"txtDeptName", "txtEmpFirst"},
        {"txtEmpFirst", "txtEmpMiddle"},
        {"txtEmpMiddle", "txtEmpLast"},
        {"txtEmail", "cmdVisitorGatepassEntry"},
        {"txtitem1", "txtitem2"},
        {"txtitem2", "txtitem3"},
        {"txtitem3", "cmdVisitorGatepassEntry"},
    };
    for (const auto &[from, to] : moves)
        QTest::newRow(from) << QString::fromLatin1(from) << QString::fromLatin1(to);
}

void VisitorEntryTest::enterMovesTheFocus()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    EntryDesk d;
    // The items frame is shown so its item fields can take focus in the rows that start there.
    d.panel.itemsFrame()->show();
    d.showActive();
    auto *source = d.panel.findChild<QWidget *>(from);
    clickInto(source);
    pressEnter(source);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void VisitorEntryTest::keyRulesOfTheNameAndTelephoneFields()
{
    EntryDesk d;
    d.showActive();
    // The name fields take letters only, so digits, dashes and spaces are dropped: "ab1-C d"
    // becomes "abCd".
    for (const char *name : {"txtVisitorFirstName", "txtVisitorMiddleName", "txtVisitorLastName"}) {
        QLineEdit *field = d.edit(name);
        clickInto(field);
        typeKeys(field, QStringLiteral("ab1-C d"));
        QCOMPARE(field->text(), QStringLiteral("abCd"));
    }
    QLineEdit *phone = d.edit("txtcontact");
    clickInto(phone);
    // The dash is dropped, and of the 14 digits only the first 12 are kept.
    typeKeys(phone, QStringLiteral("0484-2345678901"));
    QCOMPARE(phone->text(), QStringLiteral("048423456789")); // digits only, at most 12
    QCOMPARE(d.edit("txtVisitorFirstName")->maxLength(), 15);
}

void VisitorEntryTest::namesAreTypedAcrossTheirFieldsAsWritten()
{
    // "Tom" Tab "Lee" is a first and a middle name; a name is stored with every letter typed.
    EntryDesk d;
    d.showActive();
    d.fillValidVisit();
    QLineEdit *first = d.edit("txtVisitorFirstName");
    first->clear();
    d.edit("txtVisitorLastName")->clear();
    clickInto(first);
    typeKeys(first, QStringLiteral("Tom"));
    pressTab(first);
    QCOMPARE(QApplication::focusWidget(), d.edit("txtVisitorMiddleName"));
    // The keys are aimed at the first-name field, but the test expects them to reach the
    // middle-name field, which holds the focus after Tab.
    typeKeys(first, QStringLiteral("Lee"));
    QCOMPARE(first->text(), QStringLiteral("Tom"));
    QCOMPARE(d.edit("txtVisitorMiddleName")->text(), QStringLiteral("Lee"));
    pressShiftTab(first);
    QCOMPARE(QApplication::focusWidget(), first);
    pressKey(first, Qt::Key_Home);
    pressKey(first, Qt::Key_End, Qt::ShiftModifier);
    // Letters outside ASCII are accepted as typed.
    typeKeys(first, QStringLiteral("José"));
    pressTab(first);
    pressTab(first);
    QCOMPARE(QApplication::focusWidget(), d.edit("txtVisitorLastName"));
    // The dash is dropped, so "Nuñez-Gößl" is stored as "NuñezGößl", with every letter kept.
    typeKeys(first, QStringLiteral("Nuñez-Gößl"));
    d.desk.messenger.answers = {false};
    d.pressGatePass();
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    QCOMPARE(visits.size(), 1);
    QCOMPARE(visits.at(0).firstName, QStringLiteral("José"));
    QCOMPARE(visits.at(0).middleName, QStringLiteral("Lee"));
    QCOMPARE(visits.at(0).lastName, QStringLiteral("NuñezGößl"));
}

void VisitorEntryTest::refreshStartsTheNextVisit()
{
    EntryDesk d;
    d.desk.messenger.answers = {false};
    d.fillValidVisit();
    d.pressGatePass();
    // After Back, the items frame is filled in so the test can see what refresh clears.
    d.panel.slipWindow()->back();
    d.panel.itemsFrame()->itemField(0)->setText(QStringLiteral("Bag"));
    d.panel.itemsFrame()->totalField()->setText(QStringLiteral("1"));

    // Refresh empties the text fields and the address, empties the four combos, and clears the
    // item fields but keeps the total. It leaves the purpose on its first entry, moves the number
    // to 2 and enables "Gate Pass".
    QTest::mouseClick(d.button("cmdVisitorFormRefresh"), Qt::LeftButton);
    for (const char *name : {"txtVisitorcardno", "txtVisitorFirstName", "txtVisitorLastName",
                             "txtCompany", "txtcontact", "txtEmail", "txtDept", "txtEmpID"})
        QVERIFY2(d.edit(name)->text().isEmpty(), name);
    QCOMPARE(d.address()->toPlainText(), QString());
    for (const char *name : {"txtDeptName", "txtEmpFirst", "txtEmpMiddle", "txtEmpLast"}) {
        QCOMPARE(d.list(name)->count(), 0);
        QCOMPARE(d.list(name)->currentText(), QString());
    }
    QCOMPARE(d.panel.itemsFrame()->itemField(0)->text(), QString());
    QCOMPARE(d.panel.itemsFrame()->totalText(), QStringLiteral("1"));
    QCOMPARE(d.list("txtpurpose")->currentText(), QStringLiteral("Official"));
    QCOMPARE(d.gatePassLabel(), QStringLiteral("2"));
    QVERIFY(d.button("cmdVisitorGatepassEntry")->isEnabled());

    // Exit hides the panel and clears nothing.
    d.edit("txtVisitorFirstName")->setText(QStringLiteral("Arun"));
    // Exit only hides the panel; the typed first name is still there afterwards.
    QTest::mouseClick(d.button("cmdVisitorFormExit"), Qt::LeftButton);
    QVERIFY(d.panel.isHidden());
    QCOMPARE(d.edit("txtVisitorFirstName")->text(), QStringLiteral("Arun"));
}

void VisitorEntryTest::anOpenPassOfTheVisitorIsNamedBeforeAnythingIsStored_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("Yes: the pass is issued") << true;
    QTest::newRow("No: nothing is stored") << false;
}

void VisitorEntryTest::anOpenPassOfTheVisitorIsNamedBeforeAnythingIsStored()
{
    QFETCH(bool, goOn);
    EntryDesk d;
    // Priya Menon came in yesterday and never timed out.
    VisitEntry yesterday = sampleVisit();
    // The earlier visit is dated the day before and has no time out.
    yesterday.meetingDate = QDate(2026, 3, 1);
    QVERIFY(VisitStore(d.desk.database.db()).issue(yesterday).ok());
    // Prepared again after the earlier visit was written.
    d.panel.prepareAtStartUp();
    d.fillValidVisit();
    // The first answer is to the open-pass question; the second answers "No" to the materials
    // question, which is reached only when the first answer is "Yes".
    d.desk.messenger.answers = {goOn, false};

    d.pressGatePass();

    QVERIFY(!d.desk.messenger.shown.isEmpty());
    const auto asked = d.desk.messenger.shown.at(0);
    // The question names the earlier pass number and its date, in the same day-month-year form the
    // slip uses.
    QCOMPARE(asked.text,
             QStringLiteral("This visitor still holds gate pass 1 of 01-03-2026, "
                            "with no time out. Issue another gate pass?"));
    QVERIFY(asked.question);
    // "No" stops everything: one message, only the earlier row, "Gate Pass" enabled and the form
    // kept.
    if (!goOn) {
        QCOMPARE(d.desk.messenger.shown.size(), 1);
        QCOMPARE(d.visitCount(), 1);
        QVERIFY(d.button("cmdVisitorGatepassEntry")->isEnabled());
        QCOMPARE(d.edit("txtVisitorFirstName")->text(), QStringLiteral("Priya"));
        return;
    }
    // "Yes" stores a second pass with number 2, and the next message is the materials question.
    QCOMPARE(d.visitCount(), 2);
    QCOMPARE(d.gatePassLabel(), QStringLiteral("2"));
    QCOMPARE(d.desk.messenger.shown.at(1).text,
             QStringLiteral("Any Material carried by the visitor ?"));
    d.panel.slipWindow()->back();
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(VisitorEntryTest)
#include "tst_visitorentry.moc"
