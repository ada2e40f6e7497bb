// Report > Pass Register: every number of a range with its issue, slips, void, time out, close by
// the desk or import; a number no visit holds is missing, in red. Through the report window:
// Print, PDF and CSV.
#include "app/MainWindow.h"
#include "audit/AuditTrail.h"
#include "data/Values.h"
#include "reports/PassRegister.h"
#include "reports/PassRegisterPanel.h"
#include "reports/ReportDocument.h"
#include "reports/ReportWindow.h"
#include "support/Keyboard.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassRecords.h"
#include "visitors/VisitorFixtures.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Tests the pass register built by PassRegister::entries and PassRegister::report, printed by
// ReportDocument and shown through PassRegisterPanel and ReportWindow. Register seeds a desk with
// issued, reprinted, voided, timed-out, closed, provisional, pre-trail and imported passes. Its
// issuedShown gives the issue time the register should show for a number. The tests check the
// rows, red rows and note for numbers 1 to 9, and that a number whose visit is deleted shows as
// missing and prints in red. They also check that a range typed into the panel leads to a window
// whose PDF and CSV carry the entries, that wrong ranges get one message, and that the Report menu
// opens the panel.
const Session kDesk1{true, QStringLiteral("DESK1")};

// Passes 1 to 5 issued by DESK1 on 2 March 2026 from 09:00, a minute apart, and their slips
// printed: pass 2 printed again twice, pass 3 voided, pass 4 timed out, pass 5 closed by the
// desk. Pass 7 is a visit from before the trail, pass 8 was renumbered by the import from 17.
struct Register
{
    TestDesk desk;

    // The steps are chained with &&, so seeding stops at the first failure and the test's QVERIFY
    // on seed fails.
    bool seed()
    {
        desk.ctx.session = kDesk1;
        if (!seedStaff(desk.database))
            return false;
        GatePassIssue issue(desk.database.db(), desk.clock, kDesk1);
        for (int i = 0; i < 5; ++i) {
            // Pass i + 1 is issued at 09:0i, giving the printed times 09:00:00 to 09:04:00 that
            // the expected rows use.
            desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, i, 0)));
            VisitForm form = validVisitForm();
            form.firstName = QStringLiteral("Visitor%1").arg(i + 1);
            const auto issued = issue.issue(form);
            if (!issued.ok() || !issue.recordPrinted(issued.value.slip, std::nullopt).ok())
                return false;
        }
        const PassRecords records(desk.database.db(), desk.clock, kDesk1, QStringLiteral("GATE"));
        desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
        const auto print = [](const GatePassSlip &) { return true; };
        // Two reprints of pass 2, at 10:00 and 10:30, make its Reprinted cell list both times; the
        // void of pass 3 shares the 10:30 clock.
        if (!records.reprint(2, print).ok())
            return false;
        desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 30, 0)));
        return records.reprint(2, print).ok()
            && records.voidPass(3, QStringLiteral("issued twice")).ok()
            && VisitStore(desk.database.db()).recordTimeOut(4, QTime(12, 5, 9), {}).ok()
            && desk.database.exec(QStringLiteral("insert into kest_pass_closed_by_desk "
                                                 "(gatepass_num, closed_on, closed_at) "
                                                 "values (5, ?, ?)"),
                                  {sqlDate(QDate(2026, 3, 2)), sqlTime(QTime(20, 0))})
            && desk.database.exec(QStringLiteral("insert into visitor_information (gatepass_num, "
                                                 "first_name, meeting_date, timein) values "
                                                 "(7, 'Old', ?, ?), (8, 'Moved', ?, ?)"),
                                  {sqlDate(QDate(2019, 5, 6)), sqlTime(QTime(14, 1, 2)),
                                   sqlDate(QDate(2019, 5, 7)), sqlTime(QTime(8, 0, 0))})
            && desk.database.exec(QStringLiteral("insert into kest_pass_imported (gatepass_num, "
                                                 "legacy_number, imported_on) values (8, '17', ?)"),
                                  {sqlDate(QDate(2026, 3, 1))})
            // Pass 4 was issued during an outage and sent by its desk afterwards.
            && desk.database.exec(QStringLiteral("insert into kest_provisional_pass "
                                                 "(provisional_num, gatepass_num, desk) values "
                                                 "('P-front-3', 4, 'front')"));
    }
    // The issue time as the register shows it: the trail's clock, in local time.
    QString issuedShown(qint64 number) const
    {
        // Reads the trail's recorded_at for the issue of this number, parses it as ISO with
        // milliseconds and converts it to local time. Rebuilding the time from hour, minute and
        // second drops the milliseconds, so 09:00:00.457 on 2 March shows as 02-03-2026 09:00:00.
        const QString at =
            desk.database
                .scalar(QStringLiteral("select recorded_at from kest_audit where action = "
                                       "'pass issued' and subject = ?"),
                        {QString::number(number)})
                .toString();
        const QDateTime local = QDateTime::fromString(at, Qt::ISODateWithMs).toLocalTime();
        return formatDate(local.date(), DateForm::DayMonthYearHyphen) + QLatin1Char(' ')
            + formatTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
    }
};

// The pixels of the first page, rendered by pdftoppm, whose colour is plainly red; -1 when it
// cannot be rendered.
int redPixels(const QString &pdf)
{
    // chopped(4) strips .pdf, and with -singlefile pdftoppm writes stem.png at 100 dpi, so
    // register.pdf is rendered to register.png.
    const QString stem = pdf.chopped(4);
    const ToolRun run =
        runPopplerTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                        QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    // A failed run or an unreadable image gives -1, which fails both checks that use this count.
    if (!run.ok() || page.isNull())
        return -1;
    int red = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Plainly red means red beats both green and blue by more than 50: (200, 40, 40)
            // counts, while black and (200, 180, 40) do not.
            if (c.red() - c.green() > 50 && c.red() - c.blue() > 50)
                ++red;
        }
    }
    return red;
}

} // namespace

class PassRegisterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyNumberOfTheRangeIsListed();
    void aNumberDeletedByHandShowsAsMissingInRed();
    void registerThroughTheWindowPrintsSavesAndExports();
    void aRangeTypedWrongIsRefused_data();
    void aRangeTypedWrongIsRefused();
    void theReportMenuOpensTheRegister();
};

void PassRegisterTest::everyNumberOfTheRangeIsListed()
{
    Register r;
    QVERIFY(r.seed());
    // Range 1 to 9 covers the five issued passes, the gap at 6, the two inserted visits and 9, one
    // past the highest number held.
    const auto entries = PassRegister(r.desk.database.db()).entries(1, 9);
    QVERIFY2(entries.ok(), qPrintable(entries.error.text()));
    const Report report =
        PassRegister::report(entries.value, 1, 9, QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    QCOMPARE(report.layout, ReportLayout::PassRegister);
    QCOMPARE(report.layoutName(), QStringLiteral("PassRegisterReport"));
    QCOMPARE(
        report.headings(),
        (QStringList{QStringLiteral("Pass No."), QStringLiteral("Issued"), QStringLiteral("Desk"),
                     QStringLiteral("User"), QStringLiteral("Printed"), QStringLiteral("Reprinted"),
                     QStringLiteral("Voided"), QStringLiteral("Status")}));
    // The Desk column holds the trail's local desk, while User holds the session's DESK1.
    const QString desk = AuditTrail::localDesk();
    // Each Printed cell is the print count, then the time, so printed.arg(0) gives "1: 02-03-2026
    // 09:00:00".
    const QString printed = QStringLiteral("1: 02-03-2026 09:0%1:00");
    const QList<QStringList> expected = {
        {QStringLiteral("1"), r.issuedShown(1), desk, QStringLiteral("DESK1"), printed.arg(0),
         QString(), QString(), QStringLiteral("open")},
        {QStringLiteral("2"), r.issuedShown(2), desk, QStringLiteral("DESK1"), printed.arg(1),
         QStringLiteral("2: 02-03-2026 10:00:00, 02-03-2026 10:30:00"), QString(),
         QStringLiteral("open")},
        {QStringLiteral("3"), r.issuedShown(3), desk, QStringLiteral("DESK1"), printed.arg(2),
         QString(), QStringLiteral("02-03-2026 10:30:00 by DESK1: issued twice"),
         QStringLiteral("void")},
        {QStringLiteral("4"), r.issuedShown(4), desk, QStringLiteral("DESK1"), printed.arg(3),
         QString(), QString(),
         QStringLiteral("timed out 12:05:09; issued during an outage as P-front-3")},
        {QStringLiteral("5"), r.issuedShown(5), desk, QStringLiteral("DESK1"), printed.arg(4),
         QString(), QString(), QStringLiteral("closed by the desk 02-03-2026")},
        {QStringLiteral("6"), QString(), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("missing")},
        // From before the trail: the visit's own date and time in.
        {QStringLiteral("7"), QStringLiteral("06-05-2019 14:01:02"), QString(), QString(),
         QString(), QString(), QString(), QStringLiteral("open")},
        {QStringLiteral("8"), QStringLiteral("07-05-2019 08:00:00"), QString(), QString(),
         QString(), QString(), QString(), QStringLiteral("open; imported (old number 17)")},
        {QStringLiteral("9"), QString(), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("missing")},
    };
    // Rows are compared one by one so a failure names the row; the size check then catches extra
    // rows.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(report.rows.value(i), expected.at(i));
    QCOMPARE(report.rows.size(), expected.size());
    // Red rows are zero-based row indexes: 5 is number 6 and 8 is number 9, the two missing
    // numbers.
    QCOMPARE(report.redRows, (QList<int>{5, 8}));
    // The note gives the range, the time the report was made and how many numbers are missing.
    QCOMPARE(report.note, QStringLiteral("Numbers 1 to 9, made 03-03-2026 08:00:00, 2 missing"));
}

void PassRegisterTest::aNumberDeletedByHandShowsAsMissingInRed()
{
    Register r;
    QVERIFY(r.seed());
    KEST_VERIFY_SQL(r.desk.database,
                    QStringLiteral("delete from visitor_information where gatepass_num = 4"));
    // Range 3 to 5, so number 4 is row 1.
    const auto entries = PassRegister(r.desk.database.db()).entries(3, 5);
    QVERIFY(entries.ok());
    const Report report = PassRegister::report(entries.value, 3, 5, r.desk.clock.now());
    QCOMPARE(report.rows.at(1).at(0), QStringLiteral("4"));
    QCOMPARE(report.rows.at(1).last(), QStringLiteral("missing"));
    // No visit holds the number, but the trail and the slip still say it was issued.
    QCOMPARE(report.rows.at(1).at(1), r.issuedShown(4));
    QCOMPARE(report.rows.at(1).at(3), QStringLiteral("DESK1"));
    QCOMPARE(report.rows.at(1).at(4), QStringLiteral("1: 02-03-2026 09:03:00"));
    QCOMPARE(report.redRows, QList<int>{1});

    // Printed: the missing row in red, the others in ink.
    const QString pdf = r.desk.database.folder() + QStringLiteral("/register.pdf");
    // Written through ReportDocument directly, without a window.
    QVERIFY(ReportDocument(report).writePdf(pdf));
    QVERIFY(pdfText(pdf).contains(QLatin1String("missing")));
    // More than 20 red pixels stands for the red row; the count is printed on failure.
    QVERIFY2(redPixels(pdf) > 20, qPrintable(QString::number(redPixels(pdf))));
    // Without a missing number nothing is red.
    Report whole = report;
    // The same report with no red rows, to show the red comes only from redRows.
    whole.redRows.clear();
    const QString plain = r.desk.database.folder() + QStringLiteral("/plain.pdf");
    QVERIFY(ReportDocument(whole).writePdf(plain));
    QCOMPARE(redPixels(plain), 0);
}

void PassRegisterTest::registerThroughTheWindowPrintsSavesAndExports()
{
    Register r;
    QVERIFY(r.seed());
    PassRegisterPanel panel(r.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // The panel opens with focus in From, and Enter moves focus to To.
    QVERIFY(panel.findChild<QLineEdit *>(QStringLiteral("txtRegisterFrom"))->hasFocus());
    typeKeys(&panel, QStringLiteral("2"));
    pressEnter(&panel);
    QVERIFY(panel.findChild<QLineEdit *>(QStringLiteral("txtRegisterTo"))->hasFocus());
    typeKeys(&panel, QStringLiteral("6"));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdRegisterPrint")),
                      Qt::LeftButton);

    QVERIFY2(r.desk.messenger.shown.isEmpty(),
             qPrintable(r.desk.messenger.texts().join(QLatin1Char('\n'))));
    ReportWindow *window = panel.lastReportWindow();
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("PassRegisterReport"));
    // Range 2 to 6 gives five rows, with number 6 among them as missing.
    QCOMPARE(window->report().rows.size(), 5);

    const QString pdf = r.desk.database.folder() + QStringLiteral("/window.pdf");
    QVERIFY(window->savePdf(pdf));
    const QString text = pdfText(pdf);
    for (const char *word : {"PASS REGISTER", "issued twice", "missing", "void",
                             "timed out 12:05:09", "closed by the desk"})
        QVERIFY2(text.contains(QLatin1String(word)), qPrintable(QLatin1String(word) + text));
    const QString csv = r.desk.database.folder() + QStringLiteral("/window.csv");
    QVERIFY(window->exportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    // The CSV must hold the heading, number 6, its missing status and pass 2's two reprint times.
    QVERIFY2(exported.contains(QLatin1String("Pass No.")) && exported.contains(QLatin1String("6"))
                 && exported.contains(QLatin1String("missing"))
                 && exported.contains(QLatin1String("2: 02-03-2026 10:00:00, 02-03-2026 10:30:00")),
             qPrintable(exported));
    window->close();
}

// Each row gives a From and To the panel must refuse. The last asks for 1 to kMaxNumbers + 1, one
// number more than a register lists.
void PassRegisterTest::aRangeTypedWrongIsRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("no From") << QString() << QStringLiteral("5");
    QTest::newRow("no To") << QStringLiteral("1") << QString();
    QTest::newRow("From above To") << QStringLiteral("5") << QStringLiteral("1");
    QTest::newRow("more numbers than a register lists")
        << QStringLiteral("1") << QString::number(PassRegister::kMaxNumbers + 1);
}

void PassRegisterTest::aRangeTypedWrongIsRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // No seed is needed: only the message and the absence of a window are checked.
    Register r;
    PassRegisterPanel panel(r.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // An empty string types nothing, leaving that field blank, and Enter still moves focus to To.
    typeKeys(&panel, from);
    pressEnter(&panel);
    typeKeys(&panel, to);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdRegisterPrint")),
                      Qt::LeftButton);
    // Every wrong range gets the same single message.
    QCOMPARE(r.desk.messenger.texts(), QStringList{QStringLiteral("Select the Gate pass number!")});
    QVERIFY(!panel.lastReportWindow());
}

void PassRegisterTest::theReportMenuOpensTheRegister()
{
    TestDesk desk;
    MainWindow window(desk.ctx);
    window.startUp();
    desk.ctx.session = kDesk1;
    window.onLoggedIn();
    window.show();
    // The action is looked up by its object name; it must be enabled once logged in.
    QAction *item = window.action(QStringLiteral("PassRegisterReport"));
    QVERIFY(item && item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("&Pass Register"));
    item->trigger();
    auto *panel = window.findChild<PassRegisterPanel *>();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("frmPassRegister"));
}

QTEST_MAIN(PassRegisterTest)
#include "tst_passregister.moc"
