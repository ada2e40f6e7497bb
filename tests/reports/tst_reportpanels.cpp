// The report panels driven through their widgets: the lists offered as the focus moves, the
// messages of Print, the report windows it opens, Refresh and Exit; and the report window's
// pages, PDF and CSV.
#include "ReportFixture.h"
#include "desk/Titles.h"
#include "reports/EmployeeReportPanel.h"
#include "reports/EquipmentReportPanel.h"
#include "reports/GatePassReportPanel.h"
#include "reports/ReportWindow.h"
#include "reports/VisitorReportPanel.h"
#include "support/ComboItems.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// The message shared by every panel when From is later than To.
const QString kDateOrder = s("From date can not be greater than To date!");

} // namespace

class ReportPanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with a fresh desk and database, loaded with the report fixture and a fixed
    // clock.
    void init();
    // The panel is destroyed first, while the desk whose context it was built from still exists.
    // Destroying it also destroys the report windows that are its children.
    void cleanup();

    void visitorNameLists();
    void visitorPrint_data();
    void visitorPrint();
    void visitorRefreshAndExit();
    void employeeIdListAndNames();
    void employeePrint_data();
    void employeePrint();
    void employeeRefreshKeepsIdAndDates();
    void gatePassLists();
    void gatePassPrint_data();
    void gatePassPrint();
    void gatePassRefreshEmptiesBothLists();
    void equipmentReport();
    void databaseFailureLeavesPanelAsItWas();
    void reportWindowsStayOpenBesideTheDesk();
    void reportWindowSavesPdfAndCsv();
    void reportWindowTurnsPagesAndZooms();

private:
    // Replaces and deletes any earlier panel, then activates the new one so focus checks and
    // clickInto behave as they would for a user. An inactive window only warns.
    template<typename Panel>
    Panel *show()
    {
        auto *panel = new Panel(m_desk->ctx);
        m_panel.reset(panel);
        panel->resize(500, 400);
        panel->show();
        QApplication::setActiveWindow(panel);
        if (!QTest::qWaitForWindowActive(panel))
            qWarning("panel not active");
        return panel;
    }
    // Finds a child widget by object name; the result is null if no child has that name.
    template<typename T>
    T *field(const char *name) const
    {
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *combo(const char *name) const { return field<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return field<QLineEdit>(name); }
    // QPushButton::click emits clicked at once, so the panel's handler has run by the time this
    // returns.
    void click(const char *name) const { field<QPushButton>(name)->click(); }
    void setDates(const char *from, const char *to, const QDate &fromDate,
                  const QDate &toDate) const
    {
        field<QDateEdit>(from)->setDate(fromDate);
        field<QDateEdit>(to)->setDate(toDate);
    }
    // Counts the rows of the named table, used to check the temporary table that Print fills and
    // Refresh empties.
    qint64 count(const char *table) const
    {
        return m_desk->database
            .scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)))
            .toLongLong();
    }
    // The report windows open now.
    QList<ReportWindow *> windows() const { return m_panel->findChildren<ReportWindow *>(); }
    // After a Print: the one message, or the window it opened (and no message).
    void expectOutcome(const QString &message, int rows);

    // The test desk supplies the database, a messenger that records every message box, a settable
    // clock and a settings folder.
    std::unique_ptr<TestDesk> m_desk;
    // Held as a plain QWidget so any panel type fits. Report windows are found as its children.
    std::unique_ptr<QWidget> m_panel;
};

void ReportPanelsTest::init()
{
    m_desk = std::make_unique<TestDesk>();
    QVERIFY2(m_desk->database.ok(), qPrintable(m_desk->database.error()));
    // The fixture supplies the names, ids, passes and visits that every expected list and count
    // below relies on.
    QVERIFY(addReportFixture(m_desk->database));
    // "Today" is fixed at 2 March 2026, which the equipment panel uses for its default dates.
    m_desk->clock.set(QDateTime(QDate(2026, 3, 2), QTime(14, 30, 0)));
}

void ReportPanelsTest::cleanup()
{
    m_panel.reset();
    m_desk.reset();
}

void ReportPanelsTest::expectOutcome(const QString &message, int rows)
{
    // A non-empty message means Print must refuse: exactly that one message, with the title and
    // information icon, and no window.
    if (!message.isEmpty()) {
        QCOMPARE(m_desk->messenger.texts(), QStringList{message});
        QCOMPARE(m_desk->messenger.last().title, titleVersion());
        QCOMPARE(m_desk->messenger.last().icon, MessageIcon::Information);
        QVERIFY(windows().isEmpty());
        return;
    }
    // On success no message may appear; if one does, its text is printed with the failure.
    QVERIFY2(m_desk->messenger.shown.isEmpty(), qPrintable(m_desk->messenger.lastText()));
    QCOMPARE(windows().size(), 1);
    // Exactly one new window, holding the expected number of rows.
    QCOMPARE(windows().constFirst()->report().rows.size(), rows);
    QVERIFY(windows().constFirst()->isVisible());
}

void ReportPanelsTest::visitorNameLists()
{
    auto *panel = show<VisitorReportPanel>();
    panel->open();
    // Opening twice must not double the first-name list; it still holds three names.
    panel->open();
    QVERIFY(combo("cmbVistFirstName")->hasFocus());
    // "Rahul" and "rahul" are listed separately.
    QCOMPARE(itemsOf(combo("cmbVistFirstName")), (QStringList{s("Priya"), s("Rahul"), s("rahul")}));

    // No first name: the other lists are left alone.
    clickInto(combo("cmbVistMiddleName"));
    clickInto(combo("cmbVistLastName"));
    QCOMPARE(combo("cmbVistMiddleName")->count(), 0);
    QCOMPARE(combo("cmbVistLastName")->count(), 0);

    clickInto(combo("cmbVistFirstName"));
    combo("cmbVistFirstName")->setEditText(s("Priya"));
    clickInto(combo("cmbVistMiddleName"));
    // Stored as NULL once and as the empty text once: one empty choice.
    QCOMPARE(itemsOf(combo("cmbVistMiddleName")), QStringList{QString()});
    clickInto(combo("cmbVistLastName"));
    QCOMPARE(itemsOf(combo("cmbVistLastName")), QStringList{s("Nair")});

    clickInto(combo("cmbVistFirstName"));
    combo("cmbVistFirstName")->setEditText(s("Rahul"));
    clickInto(combo("cmbVistMiddleName"));
    combo("cmbVistMiddleName")->setEditText(s("S"));
    // Leaving and entering the middle list again refills it without repeats.
    clickInto(combo("cmbVistFirstName"));
    clickInto(combo("cmbVistMiddleName"));
    // Twice in, each name once, and the typed text stays.
    QCOMPARE(itemsOf(combo("cmbVistMiddleName")), (QStringList{s("S"), s("s")}));
    // Refilling the list keeps the text the user typed.
    QCOMPARE(combo("cmbVistMiddleName")->currentText(), s("S"));
    clickInto(combo("cmbVistLastName"));
    QCOMPARE(itemsOf(combo("cmbVistLastName")), (QStringList{s("SHARMA"), s("Sharma")}));
    // Filling the lists never shows a message.
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

void ReportPanelsTest::visitorPrint_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // The fixture has three visits of Rahul S Sharma within the report dates.
    QTest::newRow("a visitor over three days")
        << s("Rahul") << s("S") << s("Sharma") << kReportFrom << kReportTo << QString() << 3;
    // A blank middle name matches both the NULL and the empty-text visit, giving 2 rows.
    QTest::newRow("no middle name, stored NULL or empty")
        << s("Priya") << QString() << s("Nair") << kReportFrom << kReportTo << QString() << 2;
    // An unknown name is not an error: the report opens with 0 rows.
    QTest::newRow("nobody of that name: empty report")
        << s("Zed") << QString() << s("Nair") << kReportFrom << kReportTo << QString() << 0;
    // A blank first or last name is refused with a message.
    QTest::newRow("first name empty") << QString() << s("S") << s("Sharma") << kReportFrom
                                      << kReportTo << s("Select the Visitor Name!") << 0;
    QTest::newRow("last name empty") << s("Rahul") << s("S") << QString() << kReportFrom
                                     << kReportTo << s("Select the Visitor Name!") << 0;
    // Swapped dates are refused with the date-order message.
    QTest::newRow("From after To")
        << s("Rahul") << s("S") << s("Sharma") << kReportTo << kReportFrom << kDateOrder << 0;
}

void ReportPanelsTest::visitorPrint()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, message);
    QFETCH(int, rows);
    show<VisitorReportPanel>()->open();
    combo("cmbVistFirstName")->setEditText(first);
    combo("cmbVistMiddleName")->setEditText(middle);
    combo("cmbVistLastName")->setEditText(last);
    setDates("txtFromDate1", "txtToDate1", from, to);
    click("cmdVisitorReportPrint");
    expectOutcome(message, rows);
    // temp1 holds exactly the report's rows, and stays empty when Print is refused.
    QCOMPARE(count("temp1"), qint64(rows));
}

void ReportPanelsTest::visitorRefreshAndExit()
{
    auto *panel = show<VisitorReportPanel>();
    panel->open();
    QVERIFY(field<QDateEdit>("txtFromDate1")->toolTip() == s("Select the from date "));
    combo("cmbVistFirstName")->setEditText(s("Rahul"));
    // The middle list is not filled through focus here, so "S" is added by hand.
    combo("cmbVistMiddleName")->addItem(s("S"));
    combo("cmbVistMiddleName")->setEditText(s("S"));
    combo("cmbVistLastName")->setEditText(s("Sharma"));
    setDates("txtFromDate1", "txtToDate1", kReportFrom, kReportTo);
    click("cmdVisitorReportPrint");
    QCOMPARE(count("temp1"), qint64(3));

    // Refresh empties temp1, clears the three names and the middle list, refills the three first
    // names and keeps the dates.
    click("cmdVisitorReportRefresh");
    QCOMPARE(count("temp1"), qint64(0));
    for (const char *name : {"cmbVistFirstName", "cmbVistMiddleName", "cmbVistLastName"})
        QCOMPARE(combo(name)->currentText(), QString());
    QCOMPARE(combo("cmbVistMiddleName")->count(), 0);
    QCOMPARE(combo("cmbVistFirstName")->count(), 3);
    QCOMPARE(field<QDateEdit>("txtFromDate1")->date(), kReportFrom);
    QCOMPARE(field<QDateEdit>("txtToDate1")->date(), kReportTo);

    combo("cmbVistFirstName")->setEditText(s("Priya"));
    // Exit only hides the panel, so its typed text is still there when it is shown again.
    click("cmdVisitorReportExit");
    QVERIFY(panel->isHidden());
    QCOMPARE(combo("cmbVistFirstName")->currentText(), s("Priya"));
}

void ReportPanelsTest::employeeIdListAndNames()
{
    auto *panel = show<EmployeeReportPanel>();
    panel->open();
    QVERIFY(combo("cmbEmpId")->hasFocus());
    // Leaving the first-name field and returning to the id list fills the list with the ids.
    clickInto(edit("cmbEmpFirstName"));
    clickInto(combo("cmbEmpId"));
    QCOMPARE(itemsOf(combo("cmbEmpId")), (QStringList{s("E1"), s("E2"), s("E3")}));

    // Typing an id and moving focus to the From date triggers the name lookup.
    const auto leaveWith = [&](const QString &id) {
        clickInto(combo("cmbEmpId"));
        combo("cmbEmpId")->setEditText(id);
        clickInto(field<QDateEdit>("txtFromDate"));
    };
    // Lower-case "e1" still finds E1's names.
    leaveWith(s("e1"));
    QCOMPARE(edit("cmbEmpFirstName")->text(), s("Anil"));
    QCOMPARE(edit("cmbEmpMiddleName")->text(), s("Kumar"));
    QCOMPARE(edit("cmbEmpLastName")->text(), s("Mehta"));
    // An id not on record leaves the names as they were.
    leaveWith(s("E9"));
    QCOMPARE(edit("cmbEmpFirstName")->text(), s("Anil"));
    QCOMPARE(edit("cmbEmpLastName")->text(), s("Mehta"));
    leaveWith(s("E2"));
    QCOMPARE(edit("cmbEmpMiddleName")->text(), QString());
    QCOMPARE(edit("cmbEmpLastName")->text(), s("Rao"));
    // The id keeps the text as it was typed.
    QCOMPARE(combo("cmbEmpId")->currentText(), s("E2"));
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

void ReportPanelsTest::employeePrint_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // E1 has three visits within the report dates.
    QTest::newRow("an employee over three days")
        << s("E1") << kReportFrom << kReportTo << QString() << 3;
    // With From equal to To, that day itself is included, giving 1 row.
    QTest::newRow("From = To") << s("E2") << QDate(2026, 3, 2) << QDate(2026, 3, 2) << QString()
                               << 1;
    // An id not found is not an error: the report opens with 0 rows.
    QTest::newRow("id not in empmast: empty report")
        << s("E9") << kReportFrom << kReportTo << QString() << 0;
    QTest::newRow("id empty") << QString() << kReportFrom << kReportTo
                              << s("Select the Employee Id!") << 0;
    QTest::newRow("From after To") << s("E1") << kReportTo << kReportFrom << kDateOrder << 0;
}

void ReportPanelsTest::employeePrint()
{
    QFETCH(QString, id);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, message);
    QFETCH(int, rows);
    show<EmployeeReportPanel>();
    combo("cmbEmpId")->setEditText(id);
    setDates("txtFromDate", "txtToDate", from, to);
    click("cmdEmployeeReportPrint");
    expectOutcome(message, rows);
    // The employee report fills the table temp; the visitor report uses temp1.
    QCOMPARE(count("temp"), qint64(rows));
}

// Unlike the visitor panel, Refresh here clears only the names and temp, keeping the id and dates.
void ReportPanelsTest::employeeRefreshKeepsIdAndDates()
{
    auto *panel = show<EmployeeReportPanel>();
    panel->open();
    combo("cmbEmpId")->setEditText(s("E1"));
    clickInto(field<QDateEdit>("txtFromDate"));
    setDates("txtFromDate", "txtToDate", kReportFrom, kReportTo);
    click("cmdEmployeeReportPrint");
    QCOMPARE(count("temp"), qint64(3));
    click("cmdEmployeeReportRefresh");
    QCOMPARE(count("temp"), qint64(0));
    for (const char *name : {"cmbEmpFirstName", "cmbEmpMiddleName", "cmbEmpLastName"})
        QCOMPARE(edit(name)->text(), QString());
    QCOMPARE(combo("cmbEmpId")->currentText(), s("E1"));
    QCOMPARE(field<QDateEdit>("txtFromDate")->date(), kReportFrom);
    click("cmdEmployeeReportExit");
    QVERIFY(panel->isHidden());
}

void ReportPanelsTest::gatePassLists()
{
    auto *panel = show<GatePassReportPanel>();
    panel->open();
    QComboBox *from = combo("txtGatepassNoFrom");
    QComboBox *to = combo("txtGatepassNoTo");
    QVERIFY(from->hasFocus());
    // Entering To and then From fills From with the eight stored pass numbers.
    clickInto(to);
    clickInto(from);
    QCOMPARE(itemsOf(from),
             (QStringList{s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7"), s("8")}));

    // Leaving From offers in To only the numbers from it up.
    from->setCurrentIndex(5);
    clickInto(to);
    QCOMPARE(from->currentText(), s("6"));
    QCOMPARE(itemsOf(to), (QStringList{s("6"), s("7"), s("8")}));

    // Leaving it empty leaves the To list empty, without a message.
    clickInto(from);
    // An empty From leaves To empty and shows no message.
    from->setEditText(QString());
    clickInto(to);
    QCOMPARE(to->count(), 0);
    QVERIFY(m_desk->messenger.shown.isEmpty());

    // Only digits can be typed.
    clickInto(from);
    // Typing "1x2;" leaves "12": the letter and the semicolon are rejected.
    typeKeys(from, s("1x2;"));
    QCOMPARE(from->currentText(), s("12"));
}

void ReportPanelsTest::gatePassPrint_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Passes 1 to 4 give 4 rows.
    QTest::newRow("1 to 4") << s("1") << s("4") << QString() << 4;
    QTest::newRow("From = To: that pass") << s("3") << s("3") << QString() << 1;
    // Unlike dates, a reversed pass range is not refused; it simply gives an empty report.
    QTest::newRow("From above To: empty report") << s("4") << s("1") << QString() << 0;
    QTest::newRow("From empty") << QString() << s("4") << s("Select the Gate pass number!") << 0;
    QTest::newRow("To empty") << s("1") << QString() << s("Select the Gate pass number!") << 0;
    // A To value that is not a stored pass number is refused even though From is valid.
    QTest::newRow("a number typed that is not stored")
        << s("1") << s("40") << s("Select the Gate pass number!") << 0;
}

void ReportPanelsTest::gatePassPrint()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(int, rows);
    show<GatePassReportPanel>();
    combo("txtGatepassNoFrom")->setEditText(from);
    combo("txtGatepassNoTo")->setEditText(to);
    click("cmdGatepassReportPrint");
    expectOutcome(message, rows);
    // The gate pass report fills temp2.
    QCOMPARE(count("temp2"), qint64(rows));
}

void ReportPanelsTest::gatePassRefreshEmptiesBothLists()
{
    auto *panel = show<GatePassReportPanel>();
    panel->open();
    // From becomes "1". The To list then runs from 1 up, so index 1 is "2", and passes 1 to 2 give
    // 2 rows.
    combo("txtGatepassNoFrom")->setCurrentIndex(0);
    clickInto(combo("txtGatepassNoTo"));
    combo("txtGatepassNoTo")->setCurrentIndex(1);
    click("cmdGatepassReportPrint");
    QCOMPARE(count("temp2"), qint64(2));
    // Refresh empties temp2 and clears both the lists and their texts.
    click("cmdGatepassReportRefresh");
    QCOMPARE(count("temp2"), qint64(0));
    for (const char *name : {"txtGatepassNoFrom", "txtGatepassNoTo"}) {
        QCOMPARE(combo(name)->count(), 0);
        QCOMPARE(combo(name)->currentText(), QString());
    }
    click("cmdGatepassReportExit");
    QVERIFY(panel->isHidden());
}

void ReportPanelsTest::equipmentReport()
{
    auto *panel = show<EquipmentReportPanel>();
    panel->open();
    // This panel's widgets and its window carry different names from the other panels.
    QCOMPARE(panel->objectName(), s("Frame1"));
    for (const char *name : {"DTPicker1", "DTPicker2"}) {
        // Both dates default to today's date from the fixed clock.
        QCOMPARE(field<QDateEdit>(name)->date(), QDate(2026, 3, 2));
        QCOMPARE(field<QDateEdit>(name)->toolTip(), s("Select the from date "));
    }
    QCOMPARE(field<QPushButton>("Command2")->text(), s("Print"));
    QCOMPARE(field<QPushButton>("Command4")->text(), s("Refresh"));
    QCOMPARE(field<QPushButton>("Command5")->text(), s("Exit"));

    // Today: the one visit of the day that carried items.
    click("Command2");
    expectOutcome(QString(), 1);
    QCOMPARE(windows().constFirst()->objectName(), s("EquipmentWiseReport"));
    // The first three columns are the visitor's name and the first two items.
    QCOMPARE(windows().constFirst()->report().rows.constFirst().mid(0, 3),
             (QStringList{s("Priya"), s("Charger"), s("Bag")}));

    // The window from the first Print stays open, so only the message list is checked here.
    setDates("DTPicker1", "DTPicker2", kReportTo, kReportFrom);
    click("Command2");
    QCOMPARE(m_desk->messenger.texts(), QStringList{kDateOrder});

    // Refresh resets both dates to today.
    click("Command4");
    QCOMPARE(field<QDateEdit>("DTPicker1")->date(), QDate(2026, 3, 2));
    QCOMPARE(field<QDateEdit>("DTPicker2")->date(), QDate(2026, 3, 2));
    click("Command5");
    QVERIFY(panel->isHidden());
}

void ReportPanelsTest::databaseFailureLeavesPanelAsItWas()
{
    show<GatePassReportPanel>();
    combo("txtGatepassNoFrom")->setEditText(s("1"));
    combo("txtGatepassNoTo")->setEditText(s("4"));
    // Dropping temp2 makes Print's database step fail.
    QVERIFY(m_desk->database.exec(s("drop table temp2")));
    click("cmdGatepassReportPrint");
    QCOMPARE(m_desk->messenger.shown.size(), 1);
    // The failure gives one critical message, opens no window and leaves the typed pass numbers in
    // place.
    QVERIFY(m_desk->messenger.lastText().startsWith(s("The report could not be made.")));
    QCOMPARE(m_desk->messenger.last().icon, MessageIcon::Critical);
    QVERIFY(windows().isEmpty());
    QCOMPARE(combo("txtGatepassNoFrom")->currentText(), s("1"));
    QCOMPARE(combo("txtGatepassNoTo")->currentText(), s("4"));
}

void ReportPanelsTest::reportWindowsStayOpenBesideTheDesk()
{
    show<EmployeeReportPanel>();
    combo("cmbEmpId")->setEditText(s("E1"));
    setDates("txtFromDate", "txtToDate", kReportFrom, kReportTo);
    click("cmdEmployeeReportPrint");
    combo("cmbEmpId")->setEditText(s("E2"));
    // The second Print opens a new window instead of replacing the first.
    click("cmdEmployeeReportPrint");
    // Two windows, both open, neither in the operator's way.
    const QList<ReportWindow *> open = windows();
    QCOMPARE(open.size(), 2);
    for (ReportWindow *window : open) {
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QCOMPARE(window->objectName(), s("EmployeeWiseReport"));
        QCOMPARE(window->windowTitle(), s("EMPLOYEE INFORMATION REPORT"));
        // A few rows fit on one page.
        QCOMPARE(window->pages()->pageCount(), 1);
    }
    // The order of the windows is not checked, so only their total is compared: E1's three rows
    // plus E2's two make 5.
    QCOMPARE(open.at(0)->report().rows.size() + open.at(1)->report().rows.size(), qsizetype(5));
    // No modal widget blocks the desk, and Print stays enabled for more reports.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(field<QPushButton>("cmdEmployeeReportPrint")->isEnabled());

    // Closing one leaves the other.
    ReportWindow *last = qobject_cast<EmployeeReportPanel *>(m_panel.get())->lastReportWindow();
    QVERIFY(last);
    last->close();
    // QTRY_COMPARE waits, because the closed window may leave the child list only after the event
    // loop runs.
    QTRY_COMPARE(windows().size(), 1);
}

void ReportPanelsTest::reportWindowSavesPdfAndCsv()
{
    show<GatePassReportPanel>();
    combo("txtGatepassNoFrom")->setEditText(s("1"));
    combo("txtGatepassNoTo")->setEditText(s("4"));
    click("cmdGatepassReportPrint");
    QCOMPARE(windows().size(), 1);
    ReportWindow *window = windows().constFirst();

    const QString pdf = m_desk->settingsDir.filePath(s("report.pdf"));
    QVERIFY(window->savePdf(pdf));
    QFile saved(pdf);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A PDF file begins with the "%PDF-" signature.
    QVERIFY(saved.read(5) == QByteArrayLiteral("%PDF-"));

    const QString csv = m_desk->settingsDir.filePath(s("report.csv"));
    QVERIFY(window->exportCsv(csv));
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The CSV has the headings as its first line, CRLF line endings and an empty trailing field
    // where there is no Out Time.
    QCOMPARE(QString::fromUtf8(exported.readAll()),
             s("Pass No.,Visitor Name,Company,Employee Name,Meeting Date,In Time,Out Time\r\n"
               "1,Rahul Sharma,Acme,Anil Mehta,03/01/2026,09:01:00,10:01:00\r\n"
               "2,Rahul Sharma,Acme,Sunita Rao,03/02/2026,09:02:00,\r\n"
               "3,Priya Nair,Gamma,Anil Mehta,03/02/2026,09:03:00,10:03:00\r\n"
               "4,Priya Nair,Gamma,Sunita Rao,03/03/2026,09:04:00,10:04:00\r\n"));
    // Saves that succeed show no message.
    QVERIFY(m_desk->messenger.shown.isEmpty());

    const QString nowhere = m_desk->settingsDir.filePath(s("no/such/folder/report"));
    QVERIFY(!window->savePdf(nowhere + s(".pdf")));
    QVERIFY(!window->exportCsv(nowhere + s(".csv")));
    // Each failed save shows its own message starting "The file ", two in all.
    QCOMPARE(m_desk->messenger.shown.size(), 2);
    for (const auto &box : std::as_const(m_desk->messenger.shown))
        QVERIFY2(box.text.startsWith(s("The file ")), qPrintable(box.text));
}

void ReportPanelsTest::reportWindowTurnsPagesAndZooms()
{
    Report report{ReportLayout::GatePassWise, {}};
    for (int i = 1; i <= 120; ++i)
        report.rows << QStringList{QString::number(i), s("Rahul Sharma"), s("Acme"),
                                   s("Anil Mehta"),    s("03/02/2026"),   s("09:15:00"),
                                   QString()};
    // The window is built straight from a report with no panel. 120 rows make three pages.
    ReportWindow window(report, m_desk->messenger);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPrintPreviewWidget *pages = window.pages();
    QCOMPARE(pages->pageCount(), 3);
    auto *number = window.findChild<QLabel *>(s("lblPageNumber"));
    const auto press = [&](const char *name) {
        window.findChild<QPushButton *>(QString::fromLatin1(name))->click();
    };
    QCOMPARE(number->text(), s("Page 1 of 3"));
    press("cmdNextPage");
    QCOMPARE(pages->currentPage(), 2);
    QCOMPARE(number->text(), s("Page 2 of 3"));
    press("cmdLastPage");
    // Next on the last page stays on page 3.
    press("cmdNextPage");
    QCOMPARE(pages->currentPage(), 3);
    press("cmdPreviousPage");
    QCOMPARE(pages->currentPage(), 2);
    press("cmdFirstPage");
    // Previous on the first page stays on page 1, as the label shows.
    press("cmdPreviousPage");
    QCOMPARE(number->text(), s("Page 1 of 3"));

    // The window opens at a fitted zoom. Zooming in once goes above it, and zooming out twice goes
    // below it.
    const qreal fitted = pages->zoomFactor();
    press("cmdZoomIn");
    QVERIFY(pages->zoomFactor() > fitted);
    press("cmdZoomOut");
    press("cmdZoomOut");
    QVERIFY(pages->zoomFactor() < fitted);
    press("cmdFitPage");
    // Fit returns the preview to FitInView mode instead of a fixed factor.
    QCOMPARE(pages->zoomMode(), QPrintPreviewWidget::FitInView);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ReportPanelsTest)
#include "tst_reportpanels.moc"
