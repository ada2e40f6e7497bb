// The evacuation list through an outage: On Site Now and the roll call read from a real server,
// the server stopped, and the desk's copy shown with its own provisional passes (less those it
// let out), saying how old it is, on the screen, in the roll call's PDF and in its CSV.
#include "data/Database.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Settings.h"
#include "gate/OnSiteCopy.h"
#include "gate/OnSitePanel.h"
#include "gate/RollCallWindow.h"
#include "reports/ReportDocument.h"
#include "reports/ReportWindow.h"
#include "support/OutageServer.h"
#include "support/PdfText.h"
#include "support/RecordingMessenger.h"
#include "support/TestDesk.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/VisitorFixtures.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace kest;
using namespace kest::test;

namespace {

// Runs one prepared statement with the values bound by position in list order. On failure it logs
// the SQL and the driver's error text and returns false, so a QVERIFY on the result fails with the
// cause in the test log.
bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning().noquote() << sql << "--" << query.lastError().text();
        return false;
    }
    return true;
}

// Finance with Ravi Kumar Nair (E1); every visit on 2 March 2026.
bool seedFinance(const QSqlDatabase &db)
{
    // Adds the department before the employee who refers to its code. The && stops at the first
    // failing insert, so a false result means the seed is incomplete.
    return exec(db, QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
                {QStringLiteral("FIN"), QStringLiteral("Finance")})
        && exec(db,
                QStringLiteral("insert into empmast (emp_id, first_name, middle_name, last_name, "
                               "dept_code, mailid) values (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("E1"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                 QStringLiteral("Nair"), QStringLiteral("FIN"),
                 QStringLiteral("ravi.nair@example.com")});
}

VisitEntry visitOf(const QString &first, const QString &employeeId, QTime in)
{
    // sampleVisit fills the other fields. The host, the day and the time in are set here because
    // the list and the roll call depend on them; an empty employeeId gives a visitor with no host
    // on record.
    VisitEntry visit = sampleVisit(first);
    visit.employeeId = employeeId;
    visit.meetingDate = QDate(2026, 3, 2);
    visit.timeIn = in;
    return visit;
}

QStringList column(const QTableWidget *grid, int c)
{
    // Collects the text of column c from top to bottom, so a comparison checks both which rows are
    // shown and their order.
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << grid->item(r, c)->text();
    return cells;
}

// Every visit and every clock setting falls on the same day, so a visit issued here counts as
// today's.
QDateTime at(int hour, int minute) { return QDateTime(QDate(2026, 3, 2), QTime(hour, minute)); }

} // namespace

// The first slot runs against a real server process that it stops and resumes; the second uses a
// TestDesk without one.
class OnSiteOutageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void listAndRollCallFromTheDesksCopyWhileNoServerAnswers();
    void aDeskOnItsOwnFileKeepsNoCopy();

private:
    // The desk user's data folder of this test alone (the copy and the journal live there).
    QTemporaryDir m_home;
};

void OnSiteOutageTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Pointing HOME at the temporary dir puts the desk user's data folder, where the copy and the
    // journal are kept, inside m_home. The test then never reads or writes the real user's files.
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void OnSiteOutageTest::init()
{
    // Each test starts with no kept copy and no journal. aDeskOnItsOwnFileKeepsNoCopy depends on
    // this when it checks that no copy was written.
    QFile::remove(OnSiteCopy::defaultPath());
    QFile::remove(ProvisionalJournal::defaultPath());
}

void OnSiteOutageTest::listAndRollCallFromTheDesksCopyWhileNoServerAnswers()
{
    // The server comes from environment settings. The test fails with that message if they are not
    // set, and shows the server's own output if it cannot start.
    OutageServer server;
    QVERIFY2(server.configured(), "KEST_OUTAGE_SCRIPT, _DIR and _PORT are not set");
    QVERIFY2(server.start(), server.output().constData());
    // Named so the connection can be removed at the end, after the inner block has destroyed every
    // QSqlDatabase and VisitStore that uses it.
    const QString connection = QStringLiteral("onsite-outage");
    {
        Database::Opened opened = Database::open(DatabaseLocation::parse(server.url()), connection);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        const QSqlDatabase db = opened.db;
        QVERIFY(seedFinance(db));
        // The passes are numbered in the order they are issued, so the 1, 2 and 3 used below are
        // Asha, Omar and Gone.
        const VisitStore store(db);
        // 1 Asha for Ravi (Finance) with a laptop, 2 Omar for no one on record, 3 gone.
        QVERIFY(
            store.issue(visitOf(QStringLiteral("Asha"), QStringLiteral("E1"), QTime(9, 15))).ok());
        QVERIFY(store.issue(visitOf(QStringLiteral("Omar"), QString(), QTime(9, 40))).ok());
        QVERIFY(
            store.issue(visitOf(QStringLiteral("Gone"), QStringLiteral("E1"), QTime(9, 20))).ok());
        // A null error means the store succeeded. The last argument is the item count kept with
        // the pass, one laptop here.
        QVERIFY(!store.storeItems(1, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}}, 1)
                     .error.isValid());
        QVERIFY(!store.recordTimeOut(3, QTime(9, 50), {}).error.isValid());

        // The list and the copy are taken at 10:05. That time comes back later in the "as of"
        // caption, so the caption shows the age of the copy, not the time of the refresh.
        ManualClock clock(at(10, 5));
        RecordingMessenger messenger;
        QTemporaryDir settingsDir;
        Settings settings(settingsDir.filePath(QStringLiteral("kest.ini")));
        DeskContext ctx{db, clock, messenger, settings, Session{}, nullptr};
        OnSitePanel panel(ctx);
        panel.open();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto *asOf = panel.findChild<QLabel *>(QStringLiteral("lblOnSiteAsOf"));
        QVERIFY(asOf);
        // Pass 3 is missing because it was timed out. The grid groups rows by department, Finance
        // before the visitor with no host.
        QCOMPARE(column(panel.grid(), 1), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // While the server answers, the caption is hidden.
        QVERIFY(asOf->isHidden());
        // The copy kept on the desk is its user's alone.
        const QString copyPath = OnSiteCopy::defaultPath();
        QVERIFY(QFile::exists(copyPath));
        // ReadUser and WriteUser are masked off because they depend on who runs the process. What
        // remains must be owner read/write alone, with no group or other bits.
        QCOMPARE(QFile::permissions(copyPath) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

        // Another desk issues a pass after the copy was kept: the desk cannot know of it.
        QVERIFY(store.issue(visitOf(QStringLiteral("Later"), QStringLiteral("E1"), QTime(10, 10)))
                    .ok());
        // From here on no server answers. The desk's copy knows passes 1 and 2, and pass 4 (Later)
        // is not in it.
        QVERIFY2(server.stop(), server.output().constData());
        // This desk issues two provisional passes; the second visitor leaves again.
        ProvisionalJournal journal(ProvisionalJournal::defaultPath(), QStringLiteral("desk-a"));
        // An empty string from open() means the journal opened. Its passes get numbers built from
        // the desk name given here, so the first one is P-desk-a-1.
        QCOMPARE(journal.open(), QString());
        // The host id is given as "e1" in lower case. The grid still shows the Finance host's
        // name, so the host is found without regard to case.
        const auto priya =
            journal.issue(visitOf(QStringLiteral("Priya"), QStringLiteral("e1"), QTime(10, 20)));
        QVERIFY(priya.ok());
        // The empty second slot adds nothing to the grid, which shows only the bag with its
        // serial.
        QVERIFY(journal
                    .recordItems(priya.value.provisionalNumber,
                                 {{QStringLiteral("B-7"), QStringLiteral("Bag")}, {}}, 1)
                    .ok());
        const auto zoe = journal.issue(visitOf(QStringLiteral("Zoe"), QString(), QTime(10, 25)));
        QVERIFY(zoe.ok());
        // Zoe comes and goes during the outage. This desk's own time out takes her off the list.
        QVERIFY(journal.recordTimeOut(zoe.value.provisionalNumber, QTime(10, 35), {}).ok());

        // The clock moves to 10:40, but the caption below still says 10:05, the time the copy was
        // kept.
        clock.set(at(10, 40));
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdOnSiteRefresh")),
                          Qt::LeftButton);
        // The fallback to the copy raises no message box; any message would be shown in the
        // failure text.
        QVERIFY2(messenger.shown.isEmpty(), qPrintable(messenger.lastText()));
        QVERIFY(asOf->isVisible());
        QCOMPARE(asOf->text(), QStringLiteral("as of 10:05, database server unreachable"));
        // The copy, and the provisional pass at its host's department.
        QCOMPARE(
            column(panel.grid(), 1),
            (QStringList{QStringLiteral("1"), QStringLiteral("P-desk-a-1"), QStringLiteral("2")}));
        // The provisional row sits in the Finance group under its host's department, so its
        // department cell is left empty like any second row of a group.
        QCOMPARE(
            column(panel.grid(), 0),
            (QStringList{QStringLiteral("Finance"), QString(), QStringLiteral("(no department)")}));
        QCOMPARE(panel.grid()->item(1, 2)->text(), QStringLiteral("Priya Menon"));
        QCOMPARE(panel.grid()->item(1, 4)->text(), QStringLiteral("Ravi Kumar Nair"));
        QCOMPARE(panel.grid()->item(1, 8)->text(), QStringLiteral("Bag (B-7)"));
        QCOMPARE(panel.grid()->item(0, 8)->text(), QStringLiteral("Laptop (SN-1)"));
        QCOMPARE(panel.grid()->item(1, 7)->text(), QStringLiteral("0.3"));
        // Not asked again every few seconds while no server answers.
        QVERIFY(!panel.refreshTimer()->isActive());

        // A provisional pass is not one the server could time out yet.
        QSignalSpy asked(&panel, &OnSitePanel::timeOutRequested);
        panel.grid()->selectRow(1);
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdOnSiteTimeOut")),
                          Qt::LeftButton);
        // The panel refuses the time out itself: no request is sent and the messenger explains
        // why.
        QCOMPARE(asked.size(), 0);
        QCOMPARE(messenger.lastText(),
                 QStringLiteral("P-desk-a-1 is a provisional pass of this desk, not sent to the "
                                "server yet."));
        // Cleared so that the lastText check on openRollCall's failure below can only show a
        // message from the roll call.
        messenger.shown.clear();

        // The roll call, printed and exported with the same words.
        std::unique_ptr<ReportWindow> rollCall(openRollCall(ctx, nullptr));
        // openRollCall returns null when it fails, and the reason is then the messenger's last
        // text.
        QVERIFY2(rollCall, qPrintable(messenger.lastText()));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("rollcall.pdf"));
        QVERIFY(rollCall->savePdf(pdf));
        const QStringList lines = pdfLines(pdf);
        // pdfLines gives nothing when the pdftotext tool is absent, so an empty result is reported
        // as that and not as an empty report.
        QVERIFY2(!lines.isEmpty(), "pdftotext is missing: install poppler-utils");
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("as of 10:05, database server unreachable")),
                 qPrintable(all));
        // Three on site: pass 1, P-desk-a-1 and pass 2. The time made is the clock's 10:40, while
        // the caption keeps the copy's 10:05.
        QVERIFY2(all.contains(QStringLiteral("Made 02-03-2026 at 10:40:00, 3 on site")),
                 qPrintable(all));
        for (const QString &present : {QStringLiteral("Asha Menon"), QStringLiteral("P-desk-a-1"),
                                       QStringLiteral("Priya Menon"), QStringLiteral("Omar Menon")})
            QVERIFY2(all.contains(present), qPrintable(present + QLatin1Char('\n') + all));
        // Later is unknown to the copy, Zoe was let out by this desk, and Gone was timed out
        // before the copy was kept.
        for (const QString &absent :
             {QStringLiteral("Later"), QStringLiteral("Zoe"), QStringLiteral("Gone")})
            QVERIFY2(!all.contains(absent), qPrintable(absent + QLatin1Char('\n') + all));
        const QString csvPath = out.filePath(QStringLiteral("rollcall.csv"));
        QVERIFY(rollCall->exportCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QString csvText = QString::fromUtf8(csv.readAll());
        // A byte order mark at the start would make the first line differ from the expected
        // caption, so it is removed before the lines are split.
        csvText.remove(QChar(0xfeff));
        // The caption first, then the headings and the rows as always.
        const QStringList csvLines = csvText.split(QStringLiteral("\r\n"));
        QVERIFY2(csvLines.size() > 2, qPrintable(csvText));
        // The caption is a line of its own, written as one quoted field ahead of the usual header
        // row.
        QCOMPARE(csvLines.at(0), QStringLiteral("\"as of 10:05, database server unreachable\""));
        QVERIFY2(csvLines.at(1).startsWith(QStringLiteral("Department,Pass No.")),
                 qPrintable(csvText));
        QVERIFY2(csvText.contains(QStringLiteral("P-desk-a-1")), qPrintable(csvText));

        // The server back: the list is the server's again, without the caption.
        QVERIFY2(server.resume(), server.output().constData());
        // Moved on so the refresh reads the server at a new time.
        clock.set(at(10, 45));
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdOnSiteRefresh")),
                          Qt::LeftButton);
        QVERIFY2(messenger.shown.isEmpty(), qPrintable(messenger.lastText()));
        QVERIFY(asOf->isHidden());
        // Pass 4, issued by another desk during the outage, appears now. P-desk-a-1 does not,
        // since it exists only in this desk's journal.
        QCOMPARE(column(panel.grid(), 1),
                 (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2")}));
        // The periodic refresh that was stopped during the outage runs again once the server
        // answers.
        QVERIFY(panel.refreshTimer()->isActive());
        std::unique_ptr<ReportWindow> online(openRollCall(ctx, nullptr));
        QVERIFY(online);
        // An empty warning is what gives the roll call no "as of" caption.
        QCOMPARE(online->report().warning, QString());

        // A desk without a copy has nothing to show but the failure, as before.
        QVERIFY2(server.stop(), server.output().constData());
        // With no copy to fall back on, the refresh can only report the lost connection.
        QVERIFY(QFile::remove(copyPath));
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdOnSiteRefresh")),
                          Qt::LeftButton);
        QCOMPARE(messenger.lastText(), QStringLiteral("The connection to the database was lost."));
        panel.hide();
    }
    // Possible only now: the inner block has ended, so no QSqlDatabase still uses the connection.
    QSqlDatabase::removeDatabase(connection);
}

void OnSiteOutageTest::aDeskOnItsOwnFileKeepsNoCopy()
{
    // This desk's database is not on a server, so the panel has no reason to keep a copy of its
    // list.
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    QVERIFY(VisitStore(desk.database.db()).issue(sampleVisit()).ok());
    OnSitePanel panel(desk.ctx);
    panel.open();
    QCOMPARE(panel.grid()->rowCount(), 1);
    // Relies on init() having removed any copy left from the previous test.
    QVERIFY(!QFile::exists(OnSiteCopy::defaultPath()));
}

QTEST_MAIN(OnSiteOutageTest)
#include "tst_onsiteoutage.moc"
