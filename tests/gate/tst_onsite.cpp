// Who is on site now: exactly the open passes of every day, department by department, seen by
// every desk; the list panel with the passes past closing time, its refresh and "Time Out"; the
// roll call printed to PDF by department.
#include "data/Database.h"
#include "gate/EndOfDay.h"
#include "gate/OnSite.h"
#include "gate/OnSitePanel.h"
#include "gate/RollCall.h"
#include "reports/ReportDocument.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/VisitorFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class OnSiteTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsEveryOpenPassByDepartment();
    void aPassIssuedAtOneDeskShowsAtTheOther();
    void panelMarksPassesPastClosingTime_data();
    void panelMarksPassesPastClosingTime();
    void panelFollowsOtherDesksAndAsksForTimeOut();
    void rollCallPdfListsThemByDepartment();
    void endOfDayMarksTheOpenPassesOnce();
};

namespace {

// Five passes: 1 from yesterday (Administration), 2 and 5 today (Finance, 5 came in first),
// 3 today but gone, 4 today for someone not on record.
bool seedPasses(const TestDesk &desk)
{
    // Staff are seeded first, so employee ids resolve to hosts and departments, except E99, which
    // is on no record.
    if (!seedStaff(desk.database))
        return false;
    const VisitStore store(desk.database.db());
    // Each call issues one pass, so the numbers follow the call order: Priya 1, Asha 2, Gone 3,
    // Omar 4 and Lena 5.
    const auto issue = [&](const QString &first, const QString &employeeId, QDate day, QTime in) {
        VisitEntry visit = sampleVisit(first);
        visit.employeeId = employeeId;
        visit.meetingDate = day;
        visit.timeIn = in;
        return store.issue(visit).ok();
    };
    const QDate today(2026, 3, 2);
    // Lena is issued last but came in at 08:30, before Asha at 09:15. Her employee id "e5" is in
    // lower case, so the id lookup is tested regardless of case.
    return issue(QStringLiteral("Priya"), QStringLiteral("E3"), today.addDays(-1), QTime(16, 0))
        && issue(QStringLiteral("Asha"), QStringLiteral("E1"), today, QTime(9, 15))
        && issue(QStringLiteral("Gone"), QStringLiteral("E1"), today, QTime(9, 20))
        && issue(QStringLiteral("Omar"), QStringLiteral("E99"), today, QTime(10, 0))
        && issue(QStringLiteral("Lena"), QStringLiteral("e5"), today, QTime(8, 30))
        && !store.recordTimeOut(3, QTime(11, 0), {}).error.isValid()
        && !store
                .storeItems(2,
                            {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                             {QString(), QStringLiteral("Bag")},
                             {}},
                            2)
                .error.isValid();
}

QStringList numbersOf(const QList<OnSitePass> &passes)
{
    QStringList numbers;
    for (const OnSitePass &pass : passes)
        numbers << QString::number(pass.gatePassNumber);
    return numbers;
}

} // namespace

void OnSiteTest::listsEveryOpenPassByDepartment()
{
    TestDesk desk;
    QVERIFY(seedPasses(desk));
    const auto read = OnSite(desk.database.db()).passes();
    QVERIFY2(read.ok(), qPrintable(read.error.text()));
    // The expected order is Administration's pass 1, then Finance by time in (5 at 08:30 before 2
    // at 09:15), then pass 4 with no department last. Pass 3 is left out because it timed out.
    QCOMPARE(numbersOf(read.value),
             (QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"),
                          QStringLiteral("4")}));
    const OnSitePass &asha = read.value.at(2);
    QCOMPARE(asha.visitorName, QStringLiteral("Asha Menon"));
    QCOMPARE(asha.company, QStringLiteral("Sunrise Traders"));
    QCOMPARE(asha.host, QStringLiteral("Ravi Kumar Nair"));
    QCOMPARE(asha.department, QStringLiteral("Finance"));
    QCOMPARE(asha.cameIn(), QDateTime(QDate(2026, 3, 2), QTime(9, 15)));
    // The empty slot is no item; an item without a serial number is still carried.
    QCOMPARE(asha.items, (QStringList{QStringLiteral("Laptop (SN-1)"), QStringLiteral("Bag")}));
    QCOMPARE(read.value.at(0).department, QStringLiteral("Administration"));
    QCOMPARE(read.value.at(1).host,
             QStringLiteral("Meena S Iyer")); // emp id matched whatever its case
    QCOMPARE(read.value.at(3).department, QString());
    QCOMPARE(read.value.at(3).host, QString());
    // From 09:15 to 17:45 is 8.5 hours.
    QCOMPARE(asha.hoursOnSite(QDateTime(QDate(2026, 3, 2), QTime(17, 45))), 8.5);
}

void OnSiteTest::aPassIssuedAtOneDeskShowsAtTheOther()
{
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    const QString second = QStringLiteral("second_desk");
    {
        // The second connection gets its own name. The braces end its use before removeDatabase,
        // which should only run once nothing still holds that connection.
        const Database::Opened other =
            Database::open(DatabaseLocation::parse(desk.database.location()), second);
        QVERIFY2(other.ok(), qPrintable(other.error));
        // The pass is written through the first connection and then read through the second.
        QVERIFY(VisitStore(desk.database.db()).issue(sampleVisit()).ok());
        auto seen = OnSite(other.db).passes();
        QVERIFY2(seen.ok(), qPrintable(seen.error.text()));
        QCOMPARE(numbersOf(seen.value), QStringList{QStringLiteral("1")});
        // Timed out at the second desk: gone at the first.
        QVERIFY(!VisitStore(other.db).recordTimeOut(1, QTime(12, 0), {}).error.isValid());
        seen = OnSite(desk.database.db()).passes();
        QVERIFY(seen.ok());
        QCOMPARE(numbersOf(seen.value), QStringList());
    }
    QSqlDatabase::removeDatabase(second);
}

void OnSiteTest::panelMarksPassesPastClosingTime_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("closingSetting");
    QTest::addColumn<QStringList>("standingOut");
    QTest::addColumn<QString>("summary");
    // Pass 1, from the day before, counts as past closing at any time today. At or after closing
    // time, all four open passes do.
    const QStringList yesterdays = {QStringLiteral("1")};
    const QStringList all = {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"),
                             QStringLiteral("4")};
    // 17:59 is one minute before the default of 18:00, so only yesterday's pass is marked.
    QTest::newRow("before the default closing time")
        << QTime(17, 59) << QString() << yesterdays
        << QStringLiteral("4 on site, 1 after closing time (18:00)");
    // At exactly 18:00 every open pass counts as past closing.
    QTest::newRow("at the default closing time")
        << QTime(18, 0) << QString() << all
        << QStringLiteral("4 on site, 4 after closing time (18:00)");
    QTest::newRow("closing time set earlier")
        << QTime(17, 0) << QStringLiteral("16:30") << all
        << QStringLiteral("4 on site, 4 after closing time (16:30)");
    // "late" is not read as a time, so the default of 18:00 applies, and at 17:00 only pass 1 is
    // marked.
    QTest::newRow("setting not a time")
        << QTime(17, 0) << QStringLiteral("late") << yesterdays
        << QStringLiteral("4 on site, 1 after closing time (18:00)");
}

void OnSiteTest::panelMarksPassesPastClosingTime()
{
    QFETCH(QTime, now);
    QFETCH(QString, closingSetting);
    QFETCH(QStringList, standingOut);
    QFETCH(QString, summary);
    TestDesk desk;
    QVERIFY(seedPasses(desk));
    // An empty setting leaves the key unset, so the default closing time is the one tested.
    if (!closingSetting.isEmpty())
        desk.settings.setValue(QStringLiteral("gate/closingTime"), closingSetting);
    desk.clock.set(QDateTime(QDate(2026, 3, 2), now));
    OnSitePanel panel(desk.ctx);
    panel.open();
    QStringList marked;
    for (const qint64 number : panel.pastClosing())
        marked << QString::number(number);
    QCOMPARE(marked, standingOut);
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("lblOnSiteSummary"))->text(), summary);
    const QTableWidget *grid = panel.grid();
    QCOMPARE(grid->rowCount(), 4);
    // The department heads its group; the next row of the same department leaves it empty.
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Finance"));
    QCOMPARE(grid->item(2, 0)->text(), QString());
    QCOMPARE(grid->item(3, 0)->text(), QStringLiteral("(no department)"));
    // Column 5 of pass 1's row shows its earlier date in dd-MM-yyyy form.
    QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("01-03-2026"));
    // The rows of pass 1 and pass 2 differ in colour only when pass 1 alone is past closing. When
    // all are marked, they share the mark.
    QCOMPARE(grid->item(0, 1)->background().color() != grid->item(2, 1)->background().color(),
             standingOut.size() == 1);
}

void OnSiteTest::panelFollowsOtherDesksAndAsksForTimeOut()
{
    TestDesk desk;
    QVERIFY(seedPasses(desk));
    desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    OnSitePanel panel(desk.ctx);
    panel.open();
    panel.show();
    // The refresh timer is expected to run once the panel is shown, and to stop again at
    // hidePanel().
    QVERIFY(panel.refreshTimer()->isActive());
    QCOMPARE(panel.refreshTimer()->interval(), OnSitePanel::kRefreshSeconds * 1000);
    panel.grid()->selectRow(2); // pass 2
    // Pass 2 has been on site from 09:15 to 12:00, which is 2.75 hours, shown as "2.8".
    QCOMPARE(panel.grid()->item(2, 7)->text(), QStringLiteral("2.8"));

    // Another desk issues a pass and closes one: the next refresh shows it, the choice stays.
    QVERIFY(VisitStore(desk.database.db()).issue(sampleVisit(QStringLiteral("Zed"))).ok());
    QVERIFY(!VisitStore(desk.database.db()).recordTimeOut(1, QTime(12, 0), {}).error.isValid());
    // (The timer is made quick here, so the test does not wait ten seconds.)
    panel.refreshTimer()->start(20);
    QTRY_COMPARE(numbersOf(panel.passes()),
                 (QStringList{QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("6"),
                              QStringLiteral("4")}));
    // Pass 2 moves from row 2 to row 1 once pass 1 is gone. The selection follows the pass, not
    // the row index.
    QCOMPARE(panel.grid()->currentRow(), 1);

    QSignalSpy asked(&panel, &OnSitePanel::timeOutRequested);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdOnSiteTimeOut")),
                      Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    // The single click asks for a time out of the selected pass, 2.
    QCOMPARE(asked.at(0).at(0).toLongLong(), 2);

    panel.hidePanel();
    QVERIFY(!panel.refreshTimer()->isActive());
}

void OnSiteTest::rollCallPdfListsThemByDepartment()
{
    TestDesk desk;
    QVERIFY(seedPasses(desk));
    const auto read = OnSite(desk.database.db()).passes();
    QVERIFY(read.ok());
    const Report report =
        rollCallReport(read.value, QDateTime(QDate(2026, 3, 2), QTime(17, 15, 0)));
    QCOMPARE(report.rows.size(), 4);
    // Row 0, pass 1, shows its date and time because it is from an earlier day. Row 1, today's
    // pass 5, shows only the time.
    QCOMPARE(report.rows.at(0).at(5),
             QStringLiteral("01-03-2026 16:00:00")); // an earlier day shows its date
    QCOMPARE(report.rows.at(1).at(5), QStringLiteral("08:30:00"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rollcall.pdf"));
    QVERIFY(ReportDocument(report).writePdf(path));
    const QStringList lines = pdfLines(path);
    // pdfLines() relies on the external pdftotext tool, and an empty result is read as that tool
    // missing.
    QVERIFY2(!lines.isEmpty(), "pdftotext is missing: install poppler-utils");
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("ROLL CALL")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Made 02-03-2026 at 17:15:00, 4 on site")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Present")), qPrintable(all));
    // Department by department, each visitor on the line of their pass.
    const auto lineOf = [&](const QString &text) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text))
                return i;
        }
        return -1;
    };
    const int administration = lineOf(QStringLiteral("Administration"));
    const int finance = lineOf(QStringLiteral("Finance"));
    const int none = lineOf(QStringLiteral("(no department)"));
    // The department headings must appear in the order Administration, Finance, then (no
    // department).
    QVERIFY2(administration >= 0 && administration < finance && finance < none, qPrintable(all));
    QVERIFY(lines.at(administration).contains(QStringLiteral("Priya Menon")));
    // The first visitor of each department prints on the heading's own line, and Asha follows Lena
    // below the Finance heading.
    QVERIFY(lines.at(finance).contains(QStringLiteral("Lena Menon")));
    QVERIFY(lineOf(QStringLiteral("Asha Menon")) > finance
            && lineOf(QStringLiteral("Asha Menon")) < none);
    QVERIFY(lines.at(none).contains(QStringLiteral("Omar Menon")));
    // Pass 3 timed out, so it is not on the roll call at all.
    QCOMPARE(lineOf(QStringLiteral("Gone Menon")), -1);
}

void OnSiteTest::endOfDayMarksTheOpenPassesOnce()
{
    TestDesk desk;
    QVERIFY(seedPasses(desk));
    // Off unless set.
    QVERIFY(!EndOfDay::timeOf(desk.settings));
    desk.settings.setValue(QStringLiteral("gate/endOfDay"), QStringLiteral("20:00"));
    QCOMPARE(EndOfDay::timeOf(desk.settings), std::optional<QTime>(QTime(20, 0)));

    const EndOfDay endOfDay(desk.database.db());
    const QDate today(2026, 3, 2);
    // Before the time nothing is marked.
    auto marked = endOfDay.markOpenPasses(QDateTime(today, QTime(19, 59, 59)), QTime(20, 0));
    QVERIFY2(marked.ok(), qPrintable(marked.error.text()));
    QCOMPARE(marked.value, 0);
    // Half a minute after the set time, the four open passes (1, 2, 4 and 5) are marked.
    marked = endOfDay.markOpenPasses(QDateTime(today, QTime(20, 0, 30)), QTime(20, 0));
    QVERIFY2(marked.ok(), qPrintable(marked.error.text()));
    QCOMPARE(marked.value, 4);
    // The next minute marks nothing more.
    QCOMPARE(endOfDay.markOpenPasses(QDateTime(today, QTime(20, 1)), QTime(20, 0)).value, 0);

    // A mark, not a time out: the passes are still open, and listed for the morning's review.
    QCOMPARE(numbersOf(OnSite(desk.database.db()).passes().value).size(), 4);
    // Row 1 of the stored visits is pass 2.
    QVERIFY(!storedVisits(desk.database).at(1).timedOut);
    // The marked passes of the day are listed by number in ascending order.
    QCOMPARE(endOfDay.markedOn(today).value, (QList<qint64>{1, 2, 4, 5}));
    // Timed out next morning: no longer to review.
    QVERIFY(!VisitStore(desk.database.db()).recordTimeOut(2, QTime(8, 5), {}).error.isValid());
    QCOMPARE(endOfDay.markedOn(today).value, (QList<qint64>{1, 4, 5}));
    // The next morning, the summary ends with the passes still marked and open, 1, 4 and 5. Pass 2
    // is left out after its morning time out.
    desk.clock.set(QDateTime(today.addDays(1), QTime(8, 30)));
    OnSitePanel panel(desk.ctx);
    panel.open();
    QVERIFY2(panel.findChild<QLabel *>(QStringLiteral("lblOnSiteSummary"))
                 ->text()
                 .endsWith(QStringLiteral("; closed by the desk last night: 1, 4, 5")),
             qPrintable(panel.findChild<QLabel *>(QStringLiteral("lblOnSiteSummary"))->text()));
}

QTEST_MAIN(OnSiteTest)
#include "tst_onsite.moc"
