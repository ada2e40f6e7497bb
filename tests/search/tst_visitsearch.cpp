// The search of stored visits: which case applies, which rows come back, headings and column
// order, the date range, the joins, and values shown as the desk shows them.
#include "VisitFixture.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/SearchConnection.h"
#include "search/SearchLookups.h"
#include "search/VisitGridModel.h"
#include "search/VisitSearch.h"
#include "support/DropProxy.h"
#include "support/TestDesk.h"
#include "visitors/VisitStore.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registered so a SearchCase can travel through a QTest data column.
Q_DECLARE_METATYPE(kest::SearchCase)

class VisitSearchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test function gets a new database holding the visit fixture, set up in init() and torn
    // down in cleanup().
    void init();
    void cleanup();
    void searchCases_data();
    void searchCases();
    void columnsFollowTheCase_data();
    void columnsFollowTheCase();
    void nothingFilledAsksNothing();
    void dateRangeIncludesBothEnds_data();
    void dateRangeIncludesBothEnds();
    void searchesReadTheirIndex_data();
    void searchesReadTheirIndex();
    void gridReadsLargeResultsAsItScrolls();
    void sortingAndExportSeeEveryRow();
    void passesStoredBetweenWindowsLeaveTheRowsAlone();
    void idleSearchLetsGoOfItsTransaction();
    void searchConnectionLost_data();
    void searchConnectionLost();
    void searchConnectionGoesWithTheDesk();

private:
    // Adds `count` visits of "Zed" on the fixture's first day, numbered from 101, each a second
    // later than the one before, stored in scrambled order.
    bool addManyVisits(int count) const;
    // The times in of a result's rows, which tell the fixture's visits apart.
    static QStringList timesIn(const SearchResult &result);
    // Every row's times in as the grid shows them.
    static QStringList timesIn(const VisitGridModel &model);
    // The times in of the "Zed" visits addManyVisits() stored, in the order of the search.
    static QStringList zedTimes(int count);
    // The sessions on the test's database other than the test's own connection and `desk`'s:
    // the search connections.
    QList<qint64> searchSessions(const QSqlDatabase &desk) const;
    // Created in init() and reset in cleanup(), so no test sees another test's visits.
    std::unique_ptr<TestDatabase> m_db;
};

void VisitSearchTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    // Stops the test, with the database's own error text, if the test database could not be set
    // up.
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QVERIFY(addVisitFixture(*m_db));
}

void VisitSearchTest::cleanup()
{
    // Sets the idle limit back to 30 seconds after every test, undoing the zero limit that
    // idleSearchLetsGoOfItsTransaction() sets.
    SearchConnection::setIdleLimit(std::chrono::seconds(30));
    // Passing false keeps database() from opening the "desk" connection when it is not open.
    // Closing it first lets removeDatabase() drop it, and both happen before the test database
    // goes away.
    QSqlDatabase::database(QStringLiteral("desk"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("desk"));
    m_db.reset();
}

QStringList VisitSearchTest::timesIn(const VisitGridModel &model)
{
    QStringList times;
    for (int row = 0; row < model.rowCount(); ++row)
        times << model.index(row, 12).data().toString();
    return times;
}

QStringList VisitSearchTest::zedTimes(int count)
{
    QStringList times;
    // Visit i came in i seconds after 08:00, so the visit at index 61 shows "08:01:01".
    for (int row = 0; row < count; ++row)
        times << QTime(8, 0).addSecs(row).toString(QStringLiteral("HH:mm:ss"));
    return times;
}

QList<qint64> VisitSearchTest::searchSessions(const QSqlDatabase &desk) const
{
    // Asks the desk connection for its own server process id; if that fails, the result is an
    // empty list.
    QSqlQuery own(desk);
    if (!own.exec(QStringLiteral("select pg_backend_pid()")) || !own.next())
        return {};
    QList<qint64> sessions;
    // Lists the client sessions on this database other than the one running this query (the
    // test's) and the desk's, in pid order. What is left are the sessions the search opened.
    for (const QStringList &row : m_db->rows(
             QStringLiteral("select pid from pg_stat_activity where datname = current_database() "
                            "and backend_type = 'client backend' and pid <> pg_backend_pid() "
                            "and pid <> ? order by pid"),
             {own.value(0)}))
        sessions << row.at(0).toLongLong();
    return sessions;
}

QStringList VisitSearchTest::timesIn(const SearchResult &result)
{
    QStringList times;
    // left(5) keeps hours and minutes, so "09:01:00" becomes "09:01", enough to tell the fixture's
    // visits apart.
    for (int row = 0; row < result.rowCount(); ++row)
        times << result.cell(row, 12).left(5);
    return times;
}

void VisitSearchTest::searchCases_data()
{
    // Each row gives the four text fields, the case the search must pick, and the times in of the
    // rows it must return, in order.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<SearchCase>("expectedCase");
    QTest::addColumn<QStringList>("expectedTimesIn");

    const QString rahul = QStringLiteral("Rahul");
    const QString none;
    // First name, last name and employee id all filled select the combined case.
    QTest::newRow("first, last name and employee")
        << rahul << QStringLiteral("Sharma") << QStringLiteral("E1") << none
        << SearchCase::NameAndEmployee << QStringList{QStringLiteral("09:01")};
    // Matching ignores letter case in all three fields.
    QTest::newRow("first, last name and employee in other letter cases")
        << QStringLiteral("rAHUL") << QStringLiteral("SHARMA") << QStringLiteral("e1") << none
        << SearchCase::NameAndEmployee << QStringList{QStringLiteral("09:01")};
    // An employee id without a last name does not select the combined case, so only the first name
    // restricts the search.
    QTest::newRow("first name; employee ignored without last name")
        << rahul << none << QStringLiteral("E1") << none << SearchCase::FirstName
        << QStringList{QStringLiteral("09:01"), QStringLiteral("09:02"), QStringLiteral("09:03"),
                       QStringLiteral("09:10")};
    QTest::newRow("first name; telephone ignored")
        << rahul << none << none << QStringLiteral("9000000001") << SearchCase::FirstName
        << QStringList{QStringLiteral("09:01"), QStringLiteral("09:02"), QStringLiteral("09:03"),
                       QStringLiteral("09:10")};
    // A quote in the name must match as plain text.
    QTest::newRow("first name with a quote")
        << QStringLiteral("D'Souza") << none << none << none << SearchCase::FirstName
        << QStringList{QStringLiteral("09:05")};
    // A single blank still fills the first name and selects its case. No visitor has that name, so
    // no rows come back, and the employee id is not used.
    QTest::newRow("first name of one blank counts as filled")
        << QStringLiteral(" ") << none << QStringLiteral("E1") << none << SearchCase::FirstName
        << QStringList{};
    // A last name without a first name is ignored, so the employee id decides. The expected order
    // is not that of the times in.
    QTest::newRow("employee id; last name alone ignored")
        << none << QStringLiteral("Sharma") << QStringLiteral("E1") << none
        << SearchCase::EmployeeId
        << QStringList{QStringLiteral("09:01"), QStringLiteral("09:04"), QStringLiteral("09:03")};
    // The employee id is used ahead of the telephone, and its letter case is ignored.
    QTest::newRow("employee id in another letter case")
        << none << none << QStringLiteral("e2") << QStringLiteral("9876543210")
        << SearchCase::EmployeeId
        << QStringList{QStringLiteral("09:02"), QStringLiteral("09:05"), QStringLiteral("09:10")};
    // E3 has no department, so no visit with E3 is returned.
    QTest::newRow("employee id of an employee without department")
        << none << none << QStringLiteral("E3") << none << SearchCase::EmployeeId << QStringList{};
    // Searching by telephone leaves out visits whose employee or department is missing.
    QTest::newRow("telephone; visits without employee or department left out")
        << none << none << none << QStringLiteral("9876543210") << SearchCase::Telephone
        << QStringList{QStringLiteral("09:01"), QStringLiteral("09:02")};
    // Blanks around the telephone number are ignored.
    QTest::newRow("telephone with blanks around it")
        << none << none << none << QStringLiteral(" 9123456780 ") << SearchCase::Telephone
        << QStringList{QStringLiteral("09:03")};
    // A telephone that is not a number still runs without error and matches nothing.
    QTest::newRow("telephone that is no number") << none << none << none << QStringLiteral("98765x")
                                                 << SearchCase::Telephone << QStringList{};
}

void VisitSearchTest::searchCases()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, employee);
    QFETCH(QString, telephone);
    QFETCH(SearchCase, expectedCase);
    QFETCH(QStringList, expectedTimesIn);

    // The fields in order: first, last, employee, telephone, then the from and to dates.
    const SearchCriteria criteria{first, last, employee, telephone, kRangeFrom, kRangeTo};
    const auto result = VisitSearch(m_db->db()).run(criteria);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QCOMPARE(result.value.searchCase, expectedCase);
    // The headings must be the ones for the chosen case, and every row must have the full column
    // count.
    QCOMPARE(result.value.headings, VisitSearch::headings(expectedCase));
    QCOMPARE(result.value.columnCount(), VisitSearch::kColumnCount);
    QCOMPARE(timesIn(result.value), expectedTimesIn);
}

void VisitSearchTest::columnsFollowTheCase_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QStringList>("headings");
    // The headings, and the shown cells of the visit at 09:02, which has no time out yet.
    QTest::addColumn<QStringList>("visitStillInside");

    const QStringList start = {QStringLiteral("Visitor First Name"),
                               QStringLiteral("Visitor Middle Name"),
                               QStringLiteral("Visitor Last Name")};
    const QStringList end = {QStringLiteral("Address"),
                             QStringLiteral("Emp First Name"),
                             QStringLiteral("Emp Middle Name"),
                             QStringLiteral("Emp Last Name"),
                             QStringLiteral("Department"),
                             QStringLiteral("Purpose"),
                             QStringLiteral("Date"),
                             QStringLiteral("Time In"),
                             QStringLiteral("Time Out")};
    const QStringList visitor = {QStringLiteral("Rahul"), QStringLiteral("S"),
                                 QStringLiteral("Sharma")};
    // No time out yet: an empty cell. The purpose keeps its stored trailing blank.
    const QStringList rest = {QStringLiteral("12 Park St"),
                              QStringLiteral("Sunita"),
                              QString(),
                              QStringLiteral("Rao"),
                              QStringLiteral("Human Resources"),
                              QStringLiteral("Personal "),
                              QStringLiteral("02-03-2026"),
                              QStringLiteral("09:02:00"),
                              QString()};
    const QStringList company = {QStringLiteral("Acme")};
    const QStringList telephone = {QStringLiteral("9876543210")};

    // With name and employee, company comes before telephone, and the heading is expected as
    // written here, in lower case.
    QTest::newRow("company before telephone with name and employee")
        << QStringLiteral("Rahul") << QStringLiteral("Sharma") << QStringLiteral("E2")
        << start + QStringList{QStringLiteral("company"), QStringLiteral("Tel.No.")} + end
        << visitor + company + telephone + rest;
    // By first name alone, telephone comes before company, under the heading "Company".
    QTest::newRow("telephone before company by first name")
        << QStringLiteral("Rahul") << QString() << QString()
        << start + QStringList{QStringLiteral("Tel.No."), QStringLiteral("Company")} + end
        << visitor + telephone + company + rest;
}

void VisitSearchTest::columnsFollowTheCase()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, employee);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, visitStillInside);

    const SearchCriteria criteria{first, last, employee, QString(), kRangeFrom, kRangeTo};
    const auto result = VisitSearch(m_db->db()).run(criteria);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QCOMPARE(result.value.headings, headings);
    // The rows' order differs between the cases, so the visit is found by its time in rather than
    // by its position.
    const int row = int(timesIn(result.value).indexOf(QStringLiteral("09:02")));
    QVERIFY(row >= 0);
    QCOMPARE(result.value.row(row), visitStillInside);
}

void VisitSearchTest::nothingFilledAsksNothing()
{
    // Only fields that never restrict a search: no case applies.
    const SearchCriteria criteria{QString(), QString(), QString(), QString(), kRangeFrom, kRangeTo};
    // caseFor() decides the case from the criteria alone, without a query.
    QCOMPARE(VisitSearch::caseFor(criteria), SearchCase::None);
    // A search with no case still succeeds, returning no headings and no rows.
    const auto result = VisitSearch(m_db->db()).run(criteria);
    QVERIFY(result.ok());
    QCOMPARE(result.value.searchCase, SearchCase::None);
    QVERIFY(result.value.headings.isEmpty());
    QCOMPARE(result.value.rowCount(), 0);
}

void VisitSearchTest::dateRangeIncludesBothEnds_data()
{
    // Each row searches employee E1 over a date range and lists the times in it expects, in result
    // order.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expectedTimesIn");
    // A range of a single day returns that day's visits only.
    QTest::newRow("one day") << QDate(2026, 3, 1) << QDate(2026, 3, 1)
                             << QStringList{QStringLiteral("09:01")};
    QTest::newRow("first day included")
        << QDate(2026, 2, 28) << QDate(2026, 3, 1)
        << QStringList{QStringLiteral("09:08"), QStringLiteral("09:01")};
    QTest::newRow("last day included")
        << QDate(2026, 3, 3) << QDate(2026, 3, 4)
        << QStringList{QStringLiteral("09:03"), QStringLiteral("09:09")};
    // A from date after the to date returns no rows, not an error.
    QTest::newRow("from after to") << QDate(2026, 3, 4) << QDate(2026, 2, 28) << QStringList{};
    QTest::newRow("widest range") << QDate(1601, 1, 1) << QDate(9999, 12, 31)
                                  << QStringList{QStringLiteral("09:08"), QStringLiteral("09:01"),
                                                 QStringLiteral("09:04"), QStringLiteral("09:03"),
                                                 QStringLiteral("09:09")};
}

void VisitSearchTest::dateRangeIncludesBothEnds()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expectedTimesIn);
    const SearchCriteria criteria{QString(), QString(), QStringLiteral("E1"), QString(), from, to};
    const auto result = VisitSearch(m_db->db()).run(criteria);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QCOMPARE(timesIn(result.value), expectedTimesIn);
}

void VisitSearchTest::searchesReadTheirIndex_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("telephone");
    QTest::newRow("first, last name and employee")
        << QStringLiteral("Rahul") << QStringLiteral("Sharma") << QStringLiteral("E1") << QString();
    QTest::newRow("first name") << QStringLiteral("Rahul") << QString() << QString() << QString();
    QTest::newRow("employee id") << QString() << QString() << QStringLiteral("E1") << QString();
    QTest::newRow("telephone") << QString() << QString() << QString()
                               << QStringLiteral("9876543210");
}

void VisitSearchTest::searchesReadTheirIndex()
{
    // Skipped on other back ends, because it reads SQLite's EXPLAIN QUERY PLAN.
    if (m_db->backend() != Backend::SQLite)
        QSKIP("The plan is read through SQLite's EXPLAIN QUERY PLAN.");
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, employee);
    QFETCH(QString, telephone);
    const SearchCriteria criteria{first, last, employee, telephone, kRangeFrom, kRangeTo};
    QSqlQuery query(m_db->db());
    // Prepares the search's own statement and bound values behind EXPLAIN QUERY PLAN, so the plan
    // is the one the search would use.
    QVERIFY(query.prepare(QStringLiteral("explain query plan ")
                          + VisitSearch::statement(VisitSearch::caseFor(criteria))));
    for (const QVariant &value : VisitSearch::boundValues(criteria))
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QStringList plan;
    while (query.next())
        plan << query.value(3).toString();
    const QString shown = plan.join(QLatin1String("; "));
    // The visits are found through an index holding the date range, in the order shown.
    QVERIFY2(shown.contains(QLatin1String("visitor_information USING INDEX")), qPrintable(shown));
    // The search must not scan the whole table, must not sort in a temporary B-tree, and must
    // apply both date bounds through the index.
    QVERIFY2(!shown.contains(QLatin1String("SCAN visitor_information")), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String("TEMP B-TREE")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("meeting_date>? AND meeting_date<?")), qPrintable(shown));
}

bool VisitSearchTest::addManyVisits(int count) const
{
    QSqlDatabase db = m_db->db();
    // All the inserts go in one transaction, committed after the last one succeeds.
    if (!db.transaction())
        return false;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral(
            "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
            "vist_company, contact_no, address, emp_id, purpose, meeting_date, timein, timeout) "
            "values (?, 'Zed', '', 'Long', 'Acme', 1, 'Here', 'E1', 'Official ', ?, ?, null)")))
        return false;
    for (int i = 0; i < count; ++i) {
        // 7919 is prime to any count used here, so every visit is stored once, out of order.
        const int visit = int((qint64(i) * 7919) % count);
        // Gate pass number and time in both grow with `visit`, so 101 came in at 08:00:00 and 102
        // at 08:00:01.
        insert.addBindValue(101 + visit);
        insert.addBindValue(sqlDate(kRangeFrom));
        insert.addBindValue(sqlTime(QTime(8, 0).addSecs(visit)));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

void VisitSearchTest::gridReadsLargeResultsAsItScrolls()
{
    // Enough visits for the first window, one full fetch window and 50 more, so the grid needs
    // exactly two fetchMore() calls.
    const int count = VisitGridModel::kFirstRows + VisitGridModel::kFetchRows + 50;
    QVERIFY(addManyVisits(count));
    // Lowercase "zed" still matches the stored "Zed".
    const SearchCriteria criteria{QStringLiteral("zed"), {}, {}, {}, kRangeFrom, kRangeTo};
    // start() hands back only the first kFirstRows rows and leaves the rest to be read as the grid
    // asks for them.
    auto result = VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    VisitGridModel model;
    model.setResult(std::move(result.value));
    QCOMPARE(model.rowCount(), VisitGridModel::kFirstRows);
    QVERIFY(model.canFetchMore());
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tel.No."));
    QCOMPARE(model.headerData(13, Qt::Horizontal).toString(), QStringLiteral("Time Out"));

    // Look-ups on the same connection while the grid still has rows to read.
    QVERIFY(SearchLookups(m_db->db()).firstNames().ok());
    // Counts rowsInserted, which is emitted once for each fetchMore() that adds rows.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore();
    QCOMPARE(model.rowCount(), VisitGridModel::kFirstRows + VisitGridModel::kFetchRows);
    QVERIFY(SearchLookups(m_db->db()).lastNames().ok());
    model.fetchMore();
    // The second fetchMore() reads only the last 50 rows, fewer than a full window, and ends the
    // result.
    QCOMPARE(model.rowCount(), count);
    QVERIFY(!model.canFetchMore());
    QCOMPARE(inserted.count(), 2);

    // Every visit once, in the order of their times in, shown as the desk shows them.
    for (int row = 0; row < count; ++row) {
        // Shown in time-in order, even though addManyVisits() stored the visits scrambled.
        QCOMPARE(model.index(row, 12).data().toString(),
                 QTime(8, 0).addSecs(row).toString(QStringLiteral("HH:mm:ss")));
    }
    QCOMPARE(model.index(count - 1, 0).data().toString(), QStringLiteral("Zed"));
    // contact_no was stored as 1, shown as "1". The department comes through the join on E1, the
    // date is shown day first, and a null time out shows empty.
    QCOMPARE(model.index(count - 1, 3).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(count - 1, 9).data().toString(), QStringLiteral("Accounts"));
    QCOMPARE(model.index(count - 1, 11).data().toString(), QStringLiteral("01-03-2026"));
    QCOMPARE(model.index(count - 1, 13).data().toString(), QString());

    // Refresh blanks the grid: its rows stay, and no more are read.
    VisitGridModel blanked;
    blanked.setResult(VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows).value);
    blanked.clearTexts();
    // Clearing the texts also stops any further fetches, so the grid keeps only the rows it had
    // already read.
    QVERIFY(!blanked.canFetchMore());
    QCOMPARE(blanked.rowCount(), VisitGridModel::kFirstRows);
    QCOMPARE(blanked.index(0, 0).data().toString(), QString());
}

void VisitSearchTest::sortingAndExportSeeEveryRow()
{
    const int count = VisitGridModel::kFirstRows + VisitGridModel::kFetchRows + 50;
    QVERIFY(addManyVisits(count));
    const SearchCriteria criteria{QStringLiteral("Zed"), {}, {}, {}, kRangeFrom, kRangeTo};

    VisitGridModel sorted;
    sorted.setResult(VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows).value);
    // Sorting reads every remaining row first, so afterwards all `count` rows are present and the
    // latest time in comes first.
    sorted.sort(12, Qt::DescendingOrder);
    QCOMPARE(sorted.rowCount(), count);
    QVERIFY(!sorted.canFetchMore());
    QCOMPARE(sorted.index(0, 12).data().toString(),
             QTime(8, 0).addSecs(count - 1).toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(sorted.index(count - 1, 12).data().toString(), QStringLiteral("08:00:00"));

    VisitGridModel exported;
    exported.setResult(VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows).value);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(exported.writeCsv(buffer));
    const QList<QByteArray> lines = buffer.data().split('\n');
    QCOMPARE(lines.size(), count + 2); // headings, the rows, and nothing after the last CR LF
    QVERIFY(lines.at(0).startsWith("Visitor First Name,"));
    QVERIFY(lines.at(count).contains(
        QTime(8, 0).addSecs(count - 1).toString(QStringLiteral("HH:mm:ss")).toLatin1()));
    // Exporting leaves every row it read in the model.
    QCOMPARE(exported.rowCount(), count);
}

// The desk stores passes on its own connection while a result is read a window at a time; the
// rows not read yet stay readable, each once, and the new pass (of another visitor) is no row
// of the result.
void VisitSearchTest::passesStoredBetweenWindowsLeaveTheRowsAlone()
{
    const int count = VisitGridModel::kFirstRows + VisitGridModel::kFetchRows + 50;
    QVERIFY(addManyVisits(count));
    const SearchCriteria criteria{QStringLiteral("Zed"), {}, {}, {}, kRangeFrom, kRangeTo};
    VisitGridModel model;
    model.setResult(VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows).value);
    // Counts fetch failures, which must stay at zero throughout.
    QSignalSpy failed(&model, &VisitGridModel::fetchFailed);
    QCOMPARE(model.rowCount(), VisitGridModel::kFirstRows);

    VisitEntry visit;
    visit.firstName = QStringLiteral("Asha");
    visit.lastName = QStringLiteral("Rao");
    visit.employeeId = QStringLiteral("E1");
    visit.purpose = QStringLiteral("Official");
    visit.meetingDate = kRangeFrom;
    visit.timeIn = QTime(7, 0);
    // Passes go in through the same database the search started on. The visitor is Asha, so "Zed"
    // does not match either pass.
    const VisitStore store(m_db->db());
    const auto first = store.issue(visit);
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    model.fetchMore();
    QCOMPARE(model.rowCount(), VisitGridModel::kFirstRows + VisitGridModel::kFetchRows);
    // A second pass is issued after the second window has been read and before the rest is.
    const auto second = store.issue(visit);
    QVERIFY2(second.ok(), qPrintable(second.error.text()));
    // fetchAll() reads the remaining rows and reports whether it managed to.
    QVERIFY(model.fetchAll());

    QCOMPARE(failed.count(), 0);
    // Every Zed row appears exactly once, in time-in order, despite both inserts.
    QCOMPARE(timesIn(model), zedTimes(count));
}

// A result left on screen ends its transaction once no rows have been read from it for a
// while; reading on declares the search again past the rows read, and gives what one read
// gives.
void VisitSearchTest::idleSearchLetsGoOfItsTransaction()
{
    // Skipped unless on PostgreSQL, whose pg_stat_activity shows the search session's transaction
    // state.
    if (Database::backendOf(m_db->db()) != Backend::PostgreSQL)
        QSKIP("a SQLite statement holds no transaction on a server");
    const int count = VisitGridModel::kFirstRows + 3 * VisitGridModel::kFetchRows + 50;
    QVERIFY(addManyVisits(count));
    const SearchCriteria criteria{QStringLiteral("Zed"), {}, {}, {}, kRangeFrom, kRangeTo};
    // One run() of the whole search gives the reference rows the windowed reads are checked
    // against.
    const auto whole = VisitSearch(m_db->db()).run(criteria);
    QVERIFY2(whole.ok(), qPrintable(whole.error.text()));
    QCOMPARE(whole.value.rowCount(), count);

    // A zero idle limit lets the search's transaction end as soon as reading pauses, so the test
    // need not wait long.
    SearchConnection::setIdleLimit(std::chrono::milliseconds(0));
    VisitGridModel model;
    model.setResult(VisitSearch(m_db->db()).start(criteria, VisitGridModel::kFirstRows).value);
    QSignalSpy failed(&model, &VisitGridModel::fetchFailed);
    // There must be exactly one search session, whose state is then watched.
    const QList<qint64> sessions = searchSessions(m_db->db());
    QCOMPARE(sessions.size(), 1);
    const auto state = [&] {
        return m_db
            ->scalar(QStringLiteral("select state from pg_stat_activity where pid = ?"),
                     {sessions.at(0)})
            .toString();
    };
    // Three full windows and the last 50 rows, each after the transaction has ended.
    for (int window = 0; window < 4; ++window) {
        QVERIFY(model.canFetchMore());
        // Right after a read the session is still inside its transaction. QTRY waits until it is
        // plain "idle", and only then reads the next window, so every window after the first has
        // to declare the search again.
        QCOMPARE(state(), QStringLiteral("idle in transaction"));
        QTRY_COMPARE(state(), QStringLiteral("idle"));
        model.fetchMore();
    }
    QVERIFY(!model.canFetchMore());
    QCOMPARE(failed.count(), 0);
    // The same rows in the same order as the single run.
    QCOMPARE(model.rowCount(), whole.value.rowCount());
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 12).data().toString(), whole.value.cell(row, 12));
}

// Registered so the way the connection is cut can travel through a QTest data column.
Q_DECLARE_METATYPE(std::function<void(kest::test::DropProxy &, qint64)>)

void VisitSearchTest::searchConnectionLost_data()
{
    using Cut = std::function<void(DropProxy &, qint64)>;
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<bool>("readOn");
    // The server ends the search session itself, at the request of the test's own connection.
    const Cut ended = [this](DropProxy &, qint64 session) {
        QVERIFY(m_db->exec(QStringLiteral("select pg_terminate_backend(?)"), {session}));
    };
    QTest::newRow("session ended by the server") << ended << true;
    // The proxy drops every connection passing through it, but a new connection can still be
    // opened.
    QTest::newRow("connection dropped on the way")
        << Cut([](DropProxy &proxy, qint64) { proxy.dropAll(); }) << true;
    // The proxy refuses new connections, so no new connection can reach the server, and reading on
    // must fail.
    QTest::newRow("no server answers")
        << Cut([](DropProxy &proxy, qint64) { proxy.setRefusing(true); }) << false;
}

// The server keeps the rows not read yet in the search connection's session; when that
// connection is lost between two windows, the next window comes from a reopened connection,
// each row once. With no server to answer, the grid keeps the rows it has and says so.
void VisitSearchTest::searchConnectionLost()
{
    if (Database::backendOf(m_db->db()) != Backend::PostgreSQL)
        QSKIP("a SQLite file has no connection to lose");
    QFETCH(std::function<void(DropProxy &, qint64)>, cut);
    QFETCH(bool, readOn);
    const int count = VisitGridModel::kFirstRows + VisitGridModel::kFetchRows + 50;
    QVERIFY(addManyVisits(count));
    // The proxy forwards to the test database's port, and the desk is opened through the proxy's
    // port, so the proxy can cut the desk's connections.
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    DatabaseLocation where = DatabaseLocation::parse(m_db->location());
    where.port = proxy.port();
    const Database::Opened desk = Database::open(where, QStringLiteral("desk"));
    QVERIFY2(desk.ok(), qPrintable(desk.error));

    const SearchCriteria criteria{QStringLiteral("Zed"), {}, {}, {}, kRangeFrom, kRangeTo};
    VisitGridModel model;
    model.setResult(VisitSearch(desk.db).start(criteria, VisitGridModel::kFirstRows).value);
    QCOMPARE(model.rowCount(), VisitGridModel::kFirstRows);
    QSignalSpy failed(&model, &VisitGridModel::fetchFailed);
    // The single search session is handed to the cut, which may end it by its pid.
    const QList<qint64> sessions = searchSessions(desk.db);
    QCOMPARE(sessions.size(), 1);
    cut(proxy, sessions.at(0));

    // fetchAll() returns true only when the rest could be read over a new connection.
    QCOMPARE(model.fetchAll(), readOn);
    if (readOn) {
        QCOMPARE(failed.count(), 0);
        QCOMPARE(timesIn(model), zedTimes(count));
        return;
    }
    QCOMPARE(failed.count(), 1);
    // One fetchFailed signal, carrying the text of connectionLostError().
    QCOMPARE(failed.at(0).at(0).toString(), connectionLostError().text());
    // The grid keeps the first window and stops offering more rows.
    QCOMPARE(timesIn(model), zedTimes(VisitGridModel::kFirstRows));
    QVERIFY(!model.canFetchMore());
}

// The search's connection is the desk's second one: it ends when it is closed (as logoff closes
// it), and with the desk's connection.
void VisitSearchTest::searchConnectionGoesWithTheDesk()
{
    if (Database::backendOf(m_db->db()) != Backend::PostgreSQL)
        QSKIP("a SQLite file has no connection to end");
    const SearchCriteria criteria{QStringLiteral("Rahul"), {}, {}, {}, kRangeFrom, kRangeTo};
    // Counts the client sessions on this database other than the test's own: the desk's and its
    // search's.
    const auto none = [this] {
        return m_db
            ->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                    "current_database() and backend_type = 'client backend' and "
                                    "pid <> pg_backend_pid()"))
            .toInt();
    };
    {
        const Database::Opened desk =
            Database::open(DatabaseLocation::parse(m_db->location()), QStringLiteral("desk"));
        QVERIFY2(desk.ok(), qPrintable(desk.error));
        // Two searches must share one search session, not open a second.
        QVERIFY(VisitSearch(desk.db).run(criteria).ok());
        QVERIFY(VisitSearch(desk.db).run(criteria).ok());
        QCOMPARE(searchSessions(desk.db).size(), 1); // one, kept for the searches after
        // Closing the search connection ends its session. QTRY waits until the server no longer
        // lists it.
        SearchConnection::close(desk.db);
        QTRY_COMPARE(searchSessions(desk.db).size(), 0);
        // The next search opens a new search connection.
        QVERIFY(VisitSearch(desk.db).run(criteria).ok());
        QCOMPARE(searchSessions(desk.db).size(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("desk"));
    // With the desk connection removed, its search session ends too, leaving no client sessions
    // but the test's.
    QTRY_COMPARE(none(), 0);
}

QTEST_GUILESS_MAIN(VisitSearchTest)
#include "tst_visitsearch.moc"
