// Each report's Print on a small fixture: the rows staged and printed with their value forms,
// the checks and their order, the rows kept after the database is opened again, and two
// desks printing at once that each get the rows they staged.
#include "ReportFixture.h"
#include "data/Database.h"
#include "reports/ReportLookups.h"
#include "reports/ReportStaging.h"
#include "support/TestDatabase.h"

#include <QThread>
#include <QtTest>
#include <atomic>

using namespace kest;
using namespace kest::test;

using Rows = QList<QStringList>;
using Check = std::optional<ReportCheck>;
// Registering both aliases as metatypes lets them serve as QTest data columns and be read back by
// QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Check)

namespace {

// Builds one expected report row from UTF-8 literals, keeping the cells in order, so expected rows
// can be compared as plain text with the report's printed rows.
QStringList row(std::initializer_list<const char *> cells)
{
    QStringList texts;
    for (const char *cell : cells)
        texts << QString::fromUtf8(cell);
    return texts;
}

// Shared expected rows for the visitor-wise report, printed as first, middle and last name,
// department, date as MM/dd/yyyy (the 2 March case prints 03/02/2026), time in, and time out.
const QStringList kMehtaFirst =
    row({"Anil", "Kumar", "Mehta", "Accounts", "03/01/2026", "09:01:00", "10:01:00"});
// The open visit: no out time yet.
const QStringList kRaoOpen =
    row({"Sunita", "", "Rao", "Human Resources", "03/02/2026", "09:02:00", ""});
// Together with kMehtaFirst and kRaoOpen this forms the whole three-day answer, one row per day in
// date order.
const QStringList kMehtaThird =
    row({"Anil", "Kumar", "Mehta", "Accounts", "03/03/2026", "09:08:00", "10:08:00"});

// Short form for a UTF-8 QString in the data tables.
QString s(const char *text) { return QString::fromUtf8(text); }

} // namespace

// Each test function, and each data row of a data-driven one, runs on a new database that init
// fills and cleanup drops.
class ReportStagingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and before each of its data rows, so no case sees rows
    // staged by another.
    void init();
    // Drops the database made by init.
    void cleanup();

    void visitorWise_data();
    void visitorWise();
    void employeeWise_data();
    void employeeWise();
    void gatePassWise_data();
    void gatePassWise();
    void equipment_data();
    void equipment();
    void lookups();
    void refreshEmptiesOnlyItsTable();
    void rowsKeptAfterReopening();
    void desksPrintingAtOnceGetTheirOwnRows();

private:
    // The rows of the staging table, to compare with the report.
    qint64 stagedCount(const QString &table) const
    {
        // The table name is pasted into the SQL text, so only the fixed staging table names are
        // passed here.
        return m_db->scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }
    // Leaves one stale row in each staging table.
    void fillStagingTables() const;
    // Shared assertions for one staged report; an empty table name skips the count of staged rows.
    void compare(const DbResult<StagedReport> &result, const Check &check, const Rows &rows,
                 const QString &table) const;

    // Owned here so that cleanup can reset it and the next init can start from an empty file.
    std::unique_ptr<TestDatabase> m_db;
};

void ReportStagingTest::init()
{
    // A new TestDatabase per case; ok() and error() report whether it could be set up.
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // Adds the small report fixture that every expected row below is written against.
    QVERIFY(addReportFixture(*m_db));
    // Stale rows go in after the fixture, so each report must remove them before staging its own.
    fillStagingTables();
}

// Resetting here closes the database before the next init opens another.
void ReportStagingTest::cleanup() { m_db.reset(); }

// A row left in every staging table by an earlier report.
void ReportStagingTest::fillStagingTables() const
{
    // One 'Old' row per table means a report that forgets to empty its table ends with one row too
    // many in stagedCount.
    QVERIFY(m_db->exec(QStringLiteral("insert into temp (visitor_first_name) values ('Old')")));
    QVERIFY(m_db->exec(QStringLiteral("insert into temp1 (emp_first_name) values ('Old')")));
    QVERIFY(m_db->exec(QStringLiteral("insert into temp2 (pass_no) values (999)")));
}

void ReportStagingTest::compare(const DbResult<StagedReport> &result, const Check &check,
                                const Rows &rows, const QString &table) const
{
    // A refused input still counts as ok(); the refusal shows up in failedCheck, with no rows.
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    // Comparing optionals checks both cases: no check failed, or exactly the expected check.
    QCOMPARE(result.value.failedCheck, check);
    QCOMPARE(result.value.report.rows, rows);
    // The equipment report passes an empty name because it stages nothing to count.
    if (!table.isEmpty()) {
        // Failed or not, the earlier report's rows are gone; the rows printed are those staged.
        QCOMPARE(stagedCount(table), qint64(rows.size()));
    }
}

void ReportStagingTest::visitorWise_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Check>("check");
    QTest::addColumn<Rows>("rows");

    // Expected rows come in date order, one per visit in the range, and include the open visit
    // with its empty out time.
    QTest::newRow("three days: employees on record with a department, any letter case")
        << s("Rahul") << s("S") << s("Sharma") << kReportFrom << kReportTo << Check()
        << Rows{kMehtaFirst, kRaoOpen, kMehtaThird};
    QTest::newRow("names in other letter case")
        << s("RAHUL") << s("s") << s("sharma") << kReportFrom << kReportTo << Check()
        << Rows{kMehtaFirst, kRaoOpen, kMehtaThird};
    // Equal dates take in the whole of that day, so only the 2 March visit is left.
    QTest::newRow("From = To: that day's visits")
        << s("Rahul") << s("S") << s("Sharma") << QDate(2026, 3, 2) << QDate(2026, 3, 2) << Check()
        << Rows{kRaoOpen};
    // A null QString middle name matches visitors whose stored middle name is NULL as well as
    // those stored as empty text.
    QTest::newRow("no middle name: NULL and empty alike")
        << s("Priya") << QString() << s("Nair") << kReportFrom << kReportTo << Check()
        << Rows{
               row({"Anil", "Kumar", "Mehta", "Accounts", "03/02/2026", "09:03:00", "10:03:00"}),
               row({"Sunita", "", "Rao", "Human Resources", "03/03/2026", "09:04:00", "10:04:00"})};
    // Asking for a middle name the visitor lacks is not an error; it just gives an empty report.
    QTest::newRow("a middle name the visitor has not")
        << s("Priya") << s("K") << s("Nair") << kReportFrom << kReportTo << Check() << Rows{};
    // An unknown visitor also gives an ok, empty report, not a failed check.
    QTest::newRow("nobody of that name: empty report")
        << s("Zed") << QString() << s("Sharma") << kReportFrom << kReportTo << Check() << Rows{};
    // A missing first name is refused as VisitorName, and no rows are staged.
    QTest::newRow("first name empty") << QString() << s("S") << s("Sharma") << kReportFrom
                                      << kReportTo << Check(ReportCheck::VisitorName) << Rows{};
    // The dates are reversed here as well, yet VisitorName is reported, so the name is checked
    // before the date order.
    QTest::newRow("last name empty, before the dates")
        << s("Rahul") << s("S") << QString() << kReportTo << kReportFrom
        << Check(ReportCheck::VisitorName) << Rows{};
    // With valid names, From later than To is refused as DateOrder.
    QTest::newRow("From after To refused")
        << s("Rahul") << s("S") << s("Sharma") << kReportTo << kReportFrom
        << Check(ReportCheck::DateOrder) << Rows{};
}

void ReportStagingTest::visitorWise()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Check, check);
    QFETCH(Rows, rows);
    // The request is built in the order first, middle, last, from, to.
    const auto result = ReportStaging(m_db->db()).visitorWise({first, middle, last, from, to});
    // The visitor-wise report stages into temp1, so temp1 must end up holding exactly the returned
    // rows.
    compare(result, check, rows, QStringLiteral("temp1"));
    // Layout and the seven headings are set even when the input is refused or nothing matches.
    QCOMPARE(result.value.report.layout, ReportLayout::VisitorWise);
    QCOMPARE(result.value.report.headings().size(), 7);
}

void ReportStagingTest::employeeWise_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Check>("check");
    QTest::addColumn<Rows>("rows");

    // Visitor names are printed as stored, so the third row keeps its lower-case first name and
    // upper-case last name.
    const Rows e1 = {row({"Rahul", "S", "Sharma", "Acme", "03/01/2026", "09:01:00", "10:01:00"}),
                     row({"Priya", "", "Nair", "Gamma", "03/02/2026", "09:03:00", "10:03:00"}),
                     row({"rahul", "s", "SHARMA", "Acme", "03/03/2026", "09:08:00", "10:08:00"})};
    QTest::newRow("three days") << s("E1") << kReportFrom << kReportTo << Check() << e1;
    // The employee id matches whatever its letter case.
    QTest::newRow("id in other letter case")
        << s("e1") << kReportFrom << kReportTo << Check() << e1;
    // A single day with the visit still open prints an empty out time.
    QTest::newRow("From = To, the visit still open")
        << s("E2") << QDate(2026, 3, 2) << QDate(2026, 3, 2) << Check()
        << Rows{row({"Rahul", "S", "Sharma", "Acme", "03/02/2026", "09:02:00", ""})};
    // E3 has no department, yet its visit is still listed.
    QTest::newRow("employee without a department still listed")
        << s("E3") << kReportFrom << kReportTo << Check()
        << Rows{row({"Rahul", "S", "Sharma", "Acme", "03/02/2026", "09:06:00", "10:06:00"})};
    // An id not in empmast gives an ok, empty report.
    QTest::newRow("id not in empmast: empty report")
        << s("E9") << kReportFrom << kReportTo << Check() << Rows{};
    QTest::newRow("id empty") << QString() << kReportFrom << kReportTo
                              << Check(ReportCheck::EmployeeId) << Rows{};
    // A missing date is reported under the EmployeeId check; there is no separate check for an
    // empty date.
    QTest::newRow("a date missing")
        << s("E1") << QDate() << kReportTo << Check(ReportCheck::EmployeeId) << Rows{};
    // A reversed range is refused as DateOrder.
    QTest::newRow("From after To refused")
        << s("E1") << kReportTo << kReportFrom << Check(ReportCheck::DateOrder) << Rows{};
}

void ReportStagingTest::employeeWise()
{
    QFETCH(QString, id);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Check, check);
    QFETCH(Rows, rows);
    // The employee-wise report stages into temp.
    compare(ReportStaging(m_db->db()).employeeWise({id, from, to}), check, rows,
            QStringLiteral("temp"));
}

void ReportStagingTest::gatePassWise_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Check>("check");
    QTest::addColumn<Rows>("rows");

    // Gate-pass rows print the pass number, visitor and employee names as "first last", company,
    // date and times.
    const QStringList pass3 =
        row({"3", "Priya Nair", "Gamma", "Anil Mehta", "03/02/2026", "09:03:00", "10:03:00"});
    // Rows come in pass-number order; pass 2 is the open visit, so its out time is empty.
    QTest::newRow("1 to 4, the open visit with an empty out time")
        << s("1") << s("4") << Check()
        << Rows{row({"1", "Rahul Sharma", "Acme", "Anil Mehta", "03/01/2026", "09:01:00",
                     "10:01:00"}),
                row({"2", "Rahul Sharma", "Acme", "Sunita Rao", "03/02/2026", "09:02:00", ""}),
                pass3,
                row({"4", "Priya Nair", "Gamma", "Sunita Rao", "03/03/2026", "09:04:00",
                     "10:04:00"})};
    QTest::newRow("From = To: exactly that pass") << s("3") << s("3") << Check() << Rows{pass3};
    // Spaces around the typed numbers are trimmed before the range is used.
    QTest::newRow("numbers typed with blanks") << s(" 3") << s("3 ") << Check() << Rows{pass3};
    // From above To is not refused; the range simply holds no passes.
    QTest::newRow("From above To: empty report") << s("4") << s("1") << Check() << Rows{};
    // Pass 5's employee is not on record, so it is left out; pass 6 is printed although its
    // employee has no department.
    QTest::newRow("employee not on record left out, no department kept")
        << s("5") << s("6") << Check()
        << Rows{row(
               {"6", "Rahul Sharma", "Acme", "Ravi Das", "03/02/2026", "09:06:00", "10:06:00"})};
    QTest::newRow("From empty") << QString() << s("4") << Check(ReportCheck::GatePassNumber)
                                << Rows{};
    QTest::newRow("To empty") << s("1") << QString() << Check(ReportCheck::GatePassNumber)
                              << Rows{};
    // Both ends of the range must be stored pass numbers; 99 is not, so the input is refused.
    QTest::newRow("a number not stored")
        << s("1") << s("99") << Check(ReportCheck::GatePassNumber) << Rows{};
    // The From number is checked as well as the To number.
    QTest::newRow("From not stored, To stored")
        << s("0") << s("4") << Check(ReportCheck::GatePassNumber) << Rows{};
    // Text that is not a number is refused under the same check, and no rows are staged.
    QTest::newRow("not a number") << s("1 or 1=1") << s("4") << Check(ReportCheck::GatePassNumber)
                                  << Rows{};
}

void ReportStagingTest::gatePassWise()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Check, check);
    QFETCH(Rows, rows);
    // The gate-pass report stages into temp2.
    compare(ReportStaging(m_db->db()).gatePassWise({from, to}), check, rows,
            QStringLiteral("temp2"));
}

void ReportStagingTest::equipment_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Check>("check");
    QTest::addColumn<Rows>("rows");
    // Equipment rows print the visitor's first name, item columns, times in and out, date and last
    // name; a blank item prints as empty text.
    const QStringList laptop =
        row({"Rahul", "Laptop", "", "", "09:01:00", "10:01:00", "03/01/2026", "Sharma", ""});
    // Only visits that carried at least one item appear, in date order.
    QTest::newRow("visits that carried items, blank items are none")
        << kReportFrom << kReportTo << Check()
        << Rows{laptop,
                row({"Priya", "Charger", "Bag", "", "09:03:00", "10:03:00", "03/02/2026", "Nair",
                     ""})};
    // From equal to To keeps just the first day's laptop row.
    QTest::newRow("From = To") << kReportFrom << kReportFrom << Check() << Rows{laptop};
    QTest::newRow("From after To refused")
        << kReportTo << kReportFrom << Check(ReportCheck::DateOrder) << Rows{};
}

void ReportStagingTest::equipment()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Check, check);
    QFETCH(Rows, rows);
    // An empty table name makes compare skip the staged-row count.
    compare(ReportStaging(m_db->db()).equipment({from, to}), check, rows, QString());
    // The equipment report stages nothing.
    QCOMPARE(stagedCount(QStringLiteral("temp")), qint64(1));
}

void ReportStagingTest::lookups()
{
    // The lookups read the fixture straight from the database, with no staging involved.
    const ReportLookups lookups(m_db->db());
    // First names are listed once per exact text, so Rahul and rahul both appear, with upper case
    // sorting first.
    QCOMPARE(lookups.visitorFirstNames().value, (QStringList{s("Priya"), s("Rahul"), s("rahul")}));
    // The NULL and the empty middle name are one choice, the empty text.
    QCOMPARE(lookups.visitorMiddleNames(s("priya")).value, QStringList{QString()});
    // The first name is matched ignoring case: Rahul brings in the middle names of both Rahul and
    // rahul, while priya returns only the empty choice.
    QCOMPARE(lookups.visitorMiddleNames(s("Rahul")).value, (QStringList{s("S"), s("s")}));
    // A null middle name does not narrow the list, so every last name of the first name is
    // returned, once per spelling.
    QCOMPARE(lookups.visitorLastNames(s("Rahul"), QString()).value,
             (QStringList{s("SHARMA"), s("Sharma")}));
    // A middle name the visitor does not have gives an empty list.
    QCOMPARE(lookups.visitorLastNames(s("Priya"), s("K")).value, QStringList());
    QCOMPARE(lookups.employeeIds().value, (QStringList{s("E1"), s("E2"), s("E3")}));
    QCOMPARE(lookups.latestPassNumbers().value,
             (QStringList{s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7"), s("8")}));
    // The To list offers only the numbers from the From number up.
    QCOMPARE(lookups.passNumbersFrom(6).value, (QStringList{s("6"), s("7"), s("8")}));
    // Starting above the highest stored number gives an empty To list.
    QCOMPARE(lookups.passNumbersFrom(9).value, QStringList());
}

void ReportStagingTest::refreshEmptiesOnlyItsTable()
{
    // Clearing one layout empties only its own table, temp2; temp1 and temp keep their stale row.
    QVERIFY(ReportStaging(m_db->db()).clear(ReportLayout::GatePassWise).ok());
    QCOMPARE(stagedCount(QStringLiteral("temp2")), qint64(0));
    QCOMPARE(stagedCount(QStringLiteral("temp1")), qint64(1));
    QCOMPARE(stagedCount(QStringLiteral("temp")), qint64(1));
    // Clearing the equipment layout still succeeds, even though that report stages nothing.
    QVERIFY(ReportStaging(m_db->db()).clear(ReportLayout::EquipmentWise).ok());
}

void ReportStagingTest::rowsKeptAfterReopening()
{
    // Stages E1's three rows on the test's own connection.
    const auto staged = ReportStaging(m_db->db()).employeeWise({s("E1"), kReportFrom, kReportTo});
    QVERIFY(staged.ok());
    const QString name = QStringLiteral("reopened");
    {
        // A second, named connection to the same location; the block destroys it before
        // removeDatabase so the connection is no longer in use when removed.
        const Database::Opened again =
            Database::open(DatabaseLocation::parse(m_db->location()), name);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QSqlQuery query(again.db);
        // Ordering by meeting_date gives the rows back day by day, matching the order of the list
        // below.
        QVERIFY(query.exec(QStringLiteral("select visitor_first_name, company from temp "
                                          "order by meeting_date")));
        QStringList names;
        while (query.next())
            names << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
        // The staged rows survived to the new connection with their letter case unchanged.
        QCOMPARE(names, (QStringList{s("Rahul/Acme"), s("Priya/Gamma"), s("rahul/Acme")}));
    }
    // Removes the named connection so it does not outlive the test.
    QSqlDatabase::removeDatabase(name);
}

void ReportStagingTest::desksPrintingAtOnceGetTheirOwnRows()
{
    const QString location = m_db->location();
    const ReportStaging here(m_db->db());
    const EmployeeReportRequest requests[] = {{s("E1"), kReportFrom, kReportTo},
                                              {s("E2"), kReportFrom, kReportTo}};
    // Expected rows are taken on the test's own connection before the threads start, so each desk
    // compares against a known answer.
    const Rows expected[] = {here.employeeWise(requests[0]).value.report.rows,
                             here.employeeWise(requests[1]).value.report.rows};
    // The two desks expect different counts, 3 and 2, so a mix of their rows would be detected.
    QCOMPARE(expected[0].size(), 3);
    QCOMPARE(expected[1].size(), 2);

    // Two desks, each on its own connection, print their report over and over at once.
    constexpr int kPrints = 25;
    // Both threads update these counters, hence atomics; firstError is a QString, so it is guarded
    // by errorLock instead.
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    QString firstError;
    QMutex errorLock;
    QList<QThread *> desks;
    for (int d = 0; d < 2; ++d) {
        // Captures by reference share requests, expected and the counters; d is captured by value
        // so each thread keeps its own desk index.
        desks << QThread::create([&, d] {
            const QString name = QStringLiteral("desk%1").arg(d);
            {
                const Database::Opened opened =
                    Database::open(DatabaseLocation::parse(location), name);
                if (!opened.ok()) {
                    ++failed;
                    return;
                }
                const ReportStaging staging(opened.db);
                for (int i = 0; i < kPrints; ++i) {
                    // Each print clears and re-stages temp, then reads it back; rows that differ
                    // from expected[d] are counted as wrong.
                    const auto result = staging.employeeWise(requests[d]);
                    if (!result.ok()) {
                        ++failed;
                        const QMutexLocker locker(&errorLock);
                        firstError = result.error.text();
                    } else if (result.value.report.rows != expected[d]) {
                        ++wrong;
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    // Both threads are started before either is awaited, so the prints really run at the same
    // time.
    for (QThread *desk : desks)
        desk->start();
    for (QThread *desk : desks) {
        // Waits up to 120 seconds per desk; a thread is deleted only after it has finished.
        QVERIFY(desk->wait(120000));
        delete desk;
    }
    // The first saved error text is printed if any print failed.
    QVERIFY2(failed == 0, qPrintable(firstError));
    QCOMPARE(wrong.load(), 0);
    // The last report's rows stay: the rows of one desk, never a mix.
    const qint64 left = stagedCount(QStringLiteral("temp"));
    QVERIFY(left == 3 || left == 2);
}

// Runs without a GUI, since only the database is exercised.
QTEST_GUILESS_MAIN(ReportStagingTest)
#include "tst_reportstaging.moc"
