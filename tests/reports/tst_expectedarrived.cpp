// Report > Expected and Arrived: the visits announced for a range of days and what became of
// each (arrived with its pass, cancelled, no-show, still expected), through the report window:
// PDF and CSV read back.
#include "app/MainWindow.h"
#include "expected/ExpectedVisitStore.h"
#include "reports/ExpectedArrived.h"
#include "reports/ExpectedArrivedPanel.h"
#include "reports/ReportWindow.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/VisitorFixtures.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Tests the Expected and Arrived report built by ExpectedArrived and shown through
// ExpectedArrivedPanel and ReportWindow. Each test builds its own Announced. That fixture seeds
// five announcements, cancels one and issues pass 3 against another. One test compares the rows
// and closing note for 1 to 3 March directly. Another drives the panel to a report window and
// reads back its PDF and CSV. A third checks that a From after To gives one message and no window,
// and the last opens the panel from the main window's Report menu.
const QDate kToday(2026, 3, 2); // the test desk's clock
const Session kDesk1{true, QStringLiteral("DESK1")};

// Announcements built here differ only in day and name. With from and until unset the report shows
// them as any time, and employee E3 shows as Anita Rao.
ExpectedVisit visitOn(const QDate &day, const QString &first, const QString &last)
{
    ExpectedVisit visit;
    visit.firstName = first;
    visit.lastName = last;
    visit.company = QStringLiteral("Sunrise Traders");
    visit.employeeId = QStringLiteral("E3");
    visit.purpose = QStringLiteral("Official");
    visit.date = day;
    return visit;
}

// Announced on 27 February: Asha (1 March, never came), Priya (today, arrived with the pass
// issued to her), Arjun (today, cancelled), Ravi (today, 14:00-15:00, still expected) and
// Meera (5 March, outside the range of 1 to 3 March).
struct Announced
{
    TestDesk desk;

    bool seed()
    {
        // Stops before any announcing if the database did not open or staff could not be seeded.
        if (!desk.database.ok() || !seedStaff(desk.database))
            return false;
        // DESK1 here is what the last report column shows for announcements without announcedBy;
        // Ravi's shows his announcedBy address instead.
        const ExpectedVisitStore store(desk.ctx.db, QStringLiteral("DESK1"));
        ExpectedVisit ravi = visitOn(kToday, QStringLiteral("Ravi"), QStringLiteral("Iyer"));
        ravi.from = QTime(14, 0);
        ravi.until = QTime(15, 0);
        ravi.announcedBy = QStringLiteral("anita.rao@example.com");
        // All five are announced on 27 February; cancel(3) relies on the ids following this order,
        // which makes Arjun the one cancelled.
        const auto ids = store.announceAll(
            {visitOn(kToday.addDays(-1), QStringLiteral("Asha"), QStringLiteral("Pillai")),
             visitOn(kToday, QStringLiteral("Priya"), QStringLiteral("Menon")),
             visitOn(kToday, QStringLiteral("Arjun"), QStringLiteral("Das")), ravi,
             visitOn(kToday.addDays(3), QStringLiteral("Meera"), QStringLiteral("Nair"))},
            QDate(2026, 2, 27));
        if (!ids.ok() || !store.cancel(3).ok())
            return false;
        // Two walk-ins first, so Priya's pass is number 3.
        GatePassIssue issue(desk.ctx.db, desk.clock, kDesk1);
        for (int i = 0; i < 2; ++i) {
            if (!issue.issue(validVisitForm()).ok())
                return false;
            issue.forgetEntry();
        }
        VisitForm priya = validVisitForm();
        // Links the pass to announcement 2, Priya's, which is what turns her row into arrived with
        // pass 3.
        priya.expectedVisitId = 2;
        const auto issued = issue.issue(priya);
        // The pass number is checked as well, since the expected rows below name pass 3.
        return issued.ok() && issued.value.slip.gatePassNumber == 3;
    }
};

} // namespace

class ExpectedArrivedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyVisitOfTheRangeWithWhatBecameOfIt();
    void reportThroughTheWindowSavesAndExports();
    void fromAfterToIsRefused();
    void theReportMenuOpensThePanel();
};

void ExpectedArrivedTest::everyVisitOfTheRangeWithWhatBecameOfIt()
{
    Announced a;
    QVERIFY(a.seed());
    // The range is 1 to 3 March with today 2 March. Asha's 1 March visit that never came counts as
    // a no-show, Ravi's today without a pass as still expected, and Meera's 5 March visit is left
    // out.
    const auto made =
        ExpectedArrived(a.desk.ctx.db).report(kToday.addDays(-1), kToday.addDays(1), kToday);
    QVERIFY2(made.ok(), qPrintable(made.error.text()));
    const QString desk = QStringLiteral("DESK1");
    // Each row has eight cells: date, time window, visitor, company, employee, outcome, pass
    // number (empty unless arrived) and who announced it. Within 2 March the rows here come in
    // announcement order.
    QCOMPARE(
        made.value.rows,
        (QList<QStringList>{
            {QStringLiteral("01-03-2026"), QStringLiteral("any time"),
             QStringLiteral("Asha Pillai"), QStringLiteral("Sunrise Traders"),
             QStringLiteral("Anita Rao"), QStringLiteral("no-show"), QString(), desk},
            {QStringLiteral("02-03-2026"), QStringLiteral("any time"),
             QStringLiteral("Priya Menon"), QStringLiteral("Sunrise Traders"),
             QStringLiteral("Anita Rao"), QStringLiteral("arrived"), QStringLiteral("3"), desk},
            {QStringLiteral("02-03-2026"), QStringLiteral("any time"), QStringLiteral("Arjun Das"),
             QStringLiteral("Sunrise Traders"), QStringLiteral("Anita Rao"),
             QStringLiteral("cancelled"), QString(), desk},
            {QStringLiteral("02-03-2026"), QStringLiteral("14:00-15:00"),
             QStringLiteral("Ravi Iyer"), QStringLiteral("Sunrise Traders"),
             QStringLiteral("Anita Rao"), QStringLiteral("expected"), QString(),
             QStringLiteral("anita.rao@example.com")}}));
    // The note counts only the four rows in range.
    QCOMPARE(made.value.note,
             QStringLiteral("01-03-2026 to 03-03-2026: 4 announced, 1 arrived, 1 cancelled, 1 "
                            "no-show, 1 still expected"));
}

void ExpectedArrivedTest::reportThroughTheWindowSavesAndExports()
{
    Announced a;
    QVERIFY(a.seed());
    // The panel is opened straight from the context, with no main window involved.
    ExpectedArrivedPanel panel(a.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.findChild<QDateEdit *>(QStringLiteral("dtpExpectedArrivedFrom"))
        ->setDate(kToday.addDays(-1));
    panel.findChild<QDateEdit *>(QStringLiteral("dtpExpectedArrivedTo"))
        ->setDate(kToday.addDays(1));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdExpectedArrivedPrint")),
                      Qt::LeftButton);
    // An empty messenger means the panel accepted the range and built the report; otherwise the
    // shown texts are printed.
    QVERIFY2(a.desk.messenger.shown.isEmpty(),
             qPrintable(a.desk.messenger.texts().join(QLatin1Char('\n'))));
    ReportWindow *window = panel.lastReportWindow();
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("ExpectedArrivedReport"));

    const QString pdf = a.desk.database.folder() + QStringLiteral("/expected.pdf");
    QVERIFY(window->savePdf(pdf));
    const QString text = pdfText(pdf);
    // Every phrase must be in the PDF's text; a failure prints the phrase followed by the whole
    // text.
    for (const char *words : {"EXPECTED AND ARRIVED", "Asha Pillai", "no-show", "Priya Menon",
                              "arrived", "cancelled", "14:00-15:00", "4 announced, 1 arrived"})
        QVERIFY2(text.contains(QLatin1String(words)), qPrintable(QLatin1String(words) + text));
    QVERIFY(!text.contains(QLatin1String("Meera")));

    const QString csv = a.desk.database.folder() + QStringLiteral("/expected.csv");
    QVERIFY(window->exportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading line plus the four rows; SkipEmptyParts drops the empty piece after the final
    // newline.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(0).contains(QLatin1String("Pass No.")), qPrintable(lines.at(0)));
    // Index 2 is the second data row, Priya's; ",3," matches the pass number as a whole field
    // rather than a 3 inside a date.
    QVERIFY2(lines.at(2).contains(QLatin1String("Priya Menon"))
                 && lines.at(2).contains(QLatin1String("arrived"))
                 && lines.at(2).contains(QLatin1String(",3,")),
             qPrintable(lines.at(2)));
    window->close();
}

void ExpectedArrivedTest::fromAfterToIsRefused()
{
    Announced a;
    QVERIFY(a.seed());
    ExpectedArrivedPanel panel(a.desk.ctx);
    panel.open();
    // Only From is set, to 3 March; the test expects this to fall after the panel's To, giving
    // exactly one message and no report window.
    panel.findChild<QDateEdit *>(QStringLiteral("dtpExpectedArrivedFrom"))
        ->setDate(kToday.addDays(1));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdExpectedArrivedPrint")),
                      Qt::LeftButton);
    QCOMPARE(a.desk.messenger.texts().size(), 1);
    QVERIFY(!panel.lastReportWindow());
}

void ExpectedArrivedTest::theReportMenuOpensThePanel()
{
    TestDesk desk;
    MainWindow window(desk.ctx);
    // The window starts logged out; the session is put on the context before onLoggedIn.
    window.startUp();
    desk.ctx.session = kDesk1;
    window.onLoggedIn();
    window.show();
    QAction *item = window.action(QStringLiteral("ReportExpectedArrived"));
    // The menu item must exist and be enabled once logged in; its text carries the & mnemonic on
    // the x.
    QVERIFY(item && item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("E&xpected and Arrived"));
    item->trigger();
    auto *panel = window.findChild<ExpectedArrivedPanel *>();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("frmExpectedArrived"));
}

QTEST_MAIN(ExpectedArrivedTest)
#include "tst_expectedarrived.moc"
