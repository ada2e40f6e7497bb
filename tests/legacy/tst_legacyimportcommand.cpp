// The administrator's "Import old database...": the progress bar's Cancel leaves nothing
// imported, a desk with visits is asked before merging, and the summary is shown.
#include "legacy/LegacyImportCommand.h"
#include "support/Fixtures.h"
#include "support/TestDesk.h"

#include <QDir>
#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The old desk database every test imports, found in the fixtures directory given at build time;
// initTestCase requires it before any test runs.
const QString kDeskFile =
    QDir(QStringLiteral(KEST_FIXTURES_DIR)).filePath(QStringLiteral("db2.mdb"));
// The program handed to MdbTableReader to read the old file's tables, its path given at build
// time.
const QString kReaderProgram = QStringLiteral(KEST_MDB_DUMP);

// Counts the rows of the desk's visitor_information table straight from its database, so a test
// sees what the import really stored.
int visits(const TestDesk &desk)
{
    return desk.database.scalar(QStringLiteral("select count(*) from visitor_information")).toInt();
}

} // namespace

class LegacyImportCommandTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void importShowsTheSummary();
    void cancelOnTheProgressBarImportsNothing_data();
    void cancelOnTheProgressBarImportsNothing();
    void aDeskWithVisitsIsAskedBeforeMerging_data();
    void aDeskWithVisitsIsAskedBeforeMerging();
};

void LegacyImportCommandTest::initTestCase() { KEST_REQUIRE_FIXTURES(QStringLiteral("db2.mdb")); }

void LegacyImportCommandTest::importShowsTheSummary()
{
    TestDesk desk;
    QWidget window;
    // The window is the command's parent widget; each test finds the progress dialog among the
    // window's children by its object name "importProgress".
    LegacyImportCommand command(desk.ctx, &window, MdbTableReader(kReaderProgram));
    int steps = 0;
    // Runs once per import step and checks that the progress dialog exists and is visible at every
    // step, not only at the start.
    command.setStepObserver([&] {
        ++steps;
        auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("importProgress"));
        QVERIFY(progress && progress->isVisible());
    });
    const auto result = command.importFrom(kDeskFile);
    QCOMPARE(result.outcome, LegacyImport::Outcome::Done);
    QCOMPARE(steps, 20); // one per row stored or looked at, and the end
    // With no visits on the desk no question comes first, so the summary is the only message
    // shown.
    QCOMPARE(desk.messenger.shown.size(), 1);
    QVERIFY(desk.messenger.lastText().contains(
        QStringLiteral("Rows read: 20, imported: 19, folded: 1, renumbered: 0, skipped: 0")));
    // The file's six numbered visits; the row that was folded adds no visit of its own.
    QCOMPARE(visits(desk), 6);
}

void LegacyImportCommandTest::cancelOnTheProgressBarImportsNothing_data()
{
    QTest::addColumn<int>("cancelAt");
    // The file's six numbered visits are stored as they are read, the other rows after.
    QTest::newRow("while the visits are read") << 3;
    // Step 3 falls among the six visits stored while the file is read and step 8 comes after them,
    // so both ways of storing are cancelled.
    QTest::newRow("while the other tables are stored") << 8;
}

void LegacyImportCommandTest::cancelOnTheProgressBarImportsNothing()
{
    TestDesk desk;
    QWidget window;
    LegacyImportCommand command(desk.ctx, &window, MdbTableReader(kReaderProgram));
    QFETCH(int, cancelAt);
    int steps = 0;
    command.setStepObserver([&] {
        // Cancels from inside the step being counted; steps still equal to cancelAt afterwards
        // shows that no further step ran once the dialog was cancelled.
        if (++steps == cancelAt)
            window.findChild<QProgressDialog *>(QStringLiteral("importProgress"))->cancel();
    });
    const auto result = command.importFrom(kDeskFile);
    QCOMPARE(result.outcome, LegacyImport::Outcome::Cancelled);
    QCOMPARE(steps, cancelAt);
    QVERIFY(desk.messenger.lastText().contains(QStringLiteral("cancelled")));
    // Every listed table must still be empty, including the visits already stored while the file
    // was read before the cancel at step 8.
    for (const char *table : {"visitor_information", "empmast", "dept_mast", "login", "itemdetail"})
        QCOMPARE(desk.database
                     .scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
                     .toInt(),
                 0);
}

void LegacyImportCommandTest::aDeskWithVisitsIsAskedBeforeMerging_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("visitsAfter");
    // The desk holds one visit beforehand: No leaves it alone, and Yes adds the file's six, 1 + 6
    // = 7.
    QTest::newRow("No: nothing changes") << false << 1;
    QTest::newRow("Yes: the old visits are added") << true << 7;
}

void LegacyImportCommandTest::aDeskWithVisitsIsAskedBeforeMerging()
{
    QFETCH(bool, answer);
    QFETCH(int, visitsAfter);
    TestDesk desk;
    // This stored visit makes the desk one that already holds visits, which is what brings up the
    // question.
    KEST_VERIFY_SQL(desk.database,
                    QStringLiteral("insert into visitor_information (gatepass_num, first_name) "
                                   "values (40, 'Olga')"));
    QWidget window;
    LegacyImportCommand command(desk.ctx, &window, MdbTableReader(kReaderProgram));
    // The messenger's queued answer to the question the import asks.
    desk.messenger.answers = {answer};
    const auto result = command.importFrom(kDeskFile);
    QCOMPARE(
        desk.messenger.shown.constFirst().text.contains(QStringLiteral("already holds visits")),
        true);
    QCOMPARE(visits(desk), visitsAfter);
    // Yes brings the question and then the summary, 2 messages; No stops after the question, 1.
    QCOMPARE(desk.messenger.shown.size(), answer ? 2 : 1);
    QCOMPARE(result.outcome, answer ? LegacyImport::Outcome::Done : LegacyImport::Outcome::Refused);
}

QTEST_MAIN(LegacyImportCommandTest)
#include "tst_legacyimportcommand.moc"
