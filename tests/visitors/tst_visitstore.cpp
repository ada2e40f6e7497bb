// The visitor desk's statements: numbering and issuing passes, the look-ups, the items,
// the printed slip's item texts, today's open passes and the time out.
#include "VisitorFixtures.h"
#include "data/Database.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"
#include "support/TestDesk.h"
#include "visitors/VisitStore.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

using namespace kest;
using namespace kest::test;

// Each private slot is one test function; QtTest runs init before each and cleanup after it, so
// every test gets its own freshly seeded database and no numbers or rows carry over between tests.
class VisitStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void numbersAreTheStoredMaximumPlusOne();
    void aSecondDeskNeverGetsTheSameNumber();
    void issueStoresExactlyOneOpenRow();
    void earlierVisitorIsTheLatestVisitByThatName_data();
    void earlierVisitorIsTheLatestVisitByThatName();
    void employeeCascadeNarrowsByDepartmentAndNames();
    void employeeContactsOfTheChosenDepartmentOnly();
    void employeeById();
    void itemsAreStoredPerSlotAndReplacedByASecondOk();
    void itemsOfAnUnknownPassAreNotStored();
    void slipItemsGoOnTheVisitsOwnRow();
    void openPassesAreTodaysWithoutTimeOut();
    void timeOutClosesThePassAndRemovesOnlyReturnedItems();
    void timeOutOfAnUnknownPassChangesNothing();
    void lookUpsReadTheirIndex();

private:
    // Owned by the test object and replaced in init, so the database lives exactly as long as one
    // test function.
    std::unique_ptr<TestDatabase> m_db;
    // A new VisitStore is built on every call over the same connection, so whatever the tests
    // prove about numbering and look-ups comes from the stored rows, not from state kept in a
    // store object.
    VisitStore store() const { return VisitStore(m_db->db()); }
};

void VisitStoreTest::init()
{
    // A fresh database makes the first gate pass number 1 in every test, which several tests
    // compare directly.
    m_db = std::make_unique<TestDatabase>();
    // On failure the database's own error text is printed, and a failed check in init skips the
    // test function that would have followed.
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // The seeded staff provide the departments and employees that the look-up and contact tests
    // query, including the two department codes listed below.
    QVERIFY(seedStaff(*m_db));
}

void VisitStoreTest::cleanup() { m_db.reset(); }

void VisitStoreTest::numbersAreTheStoredMaximumPlusOne()
{
    // With no visits stored, the next number is 1.
    QCOMPARE(store().nextGatePassNumber().value, 1);
    const auto first = store().issue(sampleVisit());
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    QCOMPARE(first.value, 1);
    // Each issue reads the current maximum again, so after 1 the next pass is 2.
    QCOMPARE(store().issue(sampleVisit()).value, 2);
    // A number stored by other means (an imported file) is followed, not reused.
    KEST_VERIFY_SQL(
        *m_db, QStringLiteral("insert into visitor_information (gatepass_num) values (?)"), {40});
    // Worked case: the stored numbers are 1, 2 and 40, so the next is 40 + 1 = 41; the gap from 3
    // to 39 is never filled.
    QCOMPARE(store().nextGatePassNumber().value, 41);
    QCOMPARE(store().issue(sampleVisit()).value, 41);
    // Four rows: the two issued passes, the inserted 40 and the newly issued 41.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from visitor_information")).toInt(), 4);
}

void VisitStoreTest::aSecondDeskNeverGetsTheSameNumber()
{
    // Qt keys connections by name, so the second desk needs a name that differs from the test
    // database's connection.
    const QString second = QStringLiteral("second_desk");
    {
        // The same database location opened as a second connection stands in for another desk
        // working on the same data.
        const Database::Opened other =
            Database::open(DatabaseLocation::parse(m_db->location()), second);
        QVERIFY2(other.ok(), qPrintable(other.error));
        // Both desks show 1 as the next number; the second desk issues first.
        QCOMPARE(store().nextGatePassNumber().value, 1);
        // The other desk issues first and gets 1, although this desk had also been shown 1.
        QCOMPARE(VisitStore(other.db).issue(sampleVisit(QStringLiteral("Arun"))).value, 1);
        const auto ours = store().issue(sampleVisit());
        QVERIFY2(ours.ok(), qPrintable(ours.error.text()));
        // This desk's issue must still land on 2, so the number is settled when the pass is
        // issued, not when the next number is shown.
        QCOMPARE(ours.value, 2);
    }
    // Removed only after the inner block has destroyed the other connection's handle, because Qt
    // warns when a connection still in use is removed.
    QSqlDatabase::removeDatabase(second);
    // Rows come back in number order, so index 0 holds the other desk's pass 1 and index 1 holds
    // ours.
    const QList<StoredVisit> visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 2);
    QCOMPARE(visits.at(0).firstName, QStringLiteral("Arun"));
    QCOMPARE(visits.at(1).firstName, QStringLiteral("Priya"));
}

void VisitStoreTest::issueStoresExactlyOneOpenRow()
{
    VisitEntry visit = sampleVisit();
    // A quote, commas and a full stop in the address must come back unchanged.
    visit.address = QStringLiteral("O'Brien House, 4 Hill St.");
    visit.middleName = QString(); // an empty field is stored as the empty text
    const auto issued = store().issue(visit);
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));

    const QList<StoredVisit> visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 1);
    const StoredVisit &row = visits.constFirst();
    QCOMPARE(row.number.toLongLong(), issued.value);
    QCOMPARE(row.firstName, QStringLiteral("Priya"));
    // A null middle name and an empty one read back alike, so the count below checks at the SQL
    // level that the empty text was stored rather than NULL.
    QCOMPARE(row.middleName, QString());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from visitor_information "
                                         "where middle_name = ''"))
                 .toInt(),
             1);
    QCOMPARE(row.lastName, QStringLiteral("Menon"));
    QCOMPARE(row.address, QStringLiteral("O'Brien House, 4 Hill St."));
    QCOMPARE(row.company, QStringLiteral("Sunrise Traders"));
    QCOMPARE(row.telephone.toString(), QStringLiteral("04842345678")); // the leading zero kept
    QCOMPARE(row.employeeId, QStringLiteral("E1"));
    QCOMPARE(row.purpose, QStringLiteral("Official "));
    QCOMPARE(row.meetingDate, QDate(2026, 3, 2));
    QCOMPARE(row.timeIn, QTime(9, 15, 0));
    // A freshly issued pass is open and carries no item total: the quantity is null, not zero.
    QVERIFY(!row.timedOut);
    QVERIFY(row.itemQuantity.isNull());
}

void VisitStoreTest::earlierVisitorIsTheLatestVisitByThatName_data()
{
    // Each row gives the typed first name, whether an earlier visit should be found, and the last
    // name expected from it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("lastName");
    QTest::newRow("same case") << QStringLiteral("Priya") << true << QStringLiteral("Pillai");
    QTest::newRow("other case") << QStringLiteral("pRIYA") << true << QStringLiteral("Pillai");
    QTest::newRow("no earlier visit") << QStringLiteral("Zoya") << false << QString();
    // An empty name finds nothing, even though an unnumbered row exists.
    QTest::newRow("empty name") << QString() << false << QString();
}

void VisitStoreTest::earlierVisitorIsTheLatestVisitByThatName()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QString, lastName);
    // Two visits under the same first name; the later one has a different last name and telephone,
    // so the result shows which row was chosen.
    QVERIFY(store().issue(sampleVisit()).ok());
    VisitEntry later = sampleVisit();
    later.lastName = QStringLiteral("Pillai");
    later.telephone = QStringLiteral("09845012345");
    QVERIFY(store().issue(later).ok());
    // An old second row without a number does not hide the numbered visits.
    KEST_VERIFY_SQL(*m_db,
                    QStringLiteral("insert into visitor_information (first_name, last_name) "
                                   "values (?, ?)"),
                    {QStringLiteral("Priya"), QStringLiteral("Unnumbered")});

    // ok() separates a failed query from a name with no earlier visit, which is ok with an empty
    // optional.
    const auto earlier = store().findEarlierVisitor(typed);
    QVERIFY2(earlier.ok(), qPrintable(earlier.error.text()));
    QCOMPARE(earlier.value.has_value(), found);
    if (!found)
        return;
    // Worked case: passes 1 and 2 share the first name, and the result carries pass 2's last name,
    // so the highest-numbered visit wins over both pass 1 and the unnumbered row.
    QCOMPARE(earlier.value->lastName, lastName);
    QCOMPARE(earlier.value->middleName, QString());
    QCOMPARE(earlier.value->address, QStringLiteral("12 Lake Road, Kochi"));
    QCOMPARE(earlier.value->company, QStringLiteral("Sunrise Traders"));
    // The telephone is also the later visit's, so every field is read from that one row.
    QCOMPARE(earlier.value->telephone, QStringLiteral("09845012345"));
}

void VisitStoreTest::employeeCascadeNarrowsByDepartmentAndNames()
{
    // Department codes come back sorted.
    QCOMPARE(DepartmentStore(m_db->db()).codes().value,
             (QStringList{QStringLiteral("ADM"), QStringLiteral("FIN")}));
    // The code matches whatever its case; a name shared by two employees is listed once.
    QCOMPARE(store().employeeFirstNames(QStringLiteral("fin")).value,
             (QStringList{QStringLiteral("Meena"), QStringLiteral("Ravi")}));
    QCOMPARE(store().employeeFirstNames(QStringLiteral("ADM")).value,
             (QStringList{QStringLiteral("Anita"), QStringLiteral("Ravi")}));
    // An unknown department gives an empty list, not an error.
    QCOMPARE(store().employeeFirstNames(QStringLiteral("HR")).value, QStringList());
    // The employee without a middle name adds an empty entry, which sorts before the named one.
    QCOMPARE(store().employeeMiddleNames(QStringLiteral("FIN"), QStringLiteral("ravi")).value,
             (QStringList{QString(), QStringLiteral("Kumar")}));
    QCOMPARE(store()
                 .employeeLastNames(QStringLiteral("FIN"), QStringLiteral("Ravi"),
                                    QStringLiteral("Kumar"))
                 .value,
             QStringList{QStringLiteral("Nair")});
    // Choosing the empty middle name narrows the same first name to a different employee and last
    // name.
    QCOMPARE(
        store().employeeLastNames(QStringLiteral("FIN"), QStringLiteral("Ravi"), QString()).value,
        QStringList{QStringLiteral("Shah")});
    // A middle name that was never stored reads as the empty one.
    QCOMPARE(store().employeeMiddleNames(QStringLiteral("ADM"), QStringLiteral("Anita")).value,
             QStringList{QString()});
    QCOMPARE(
        store().employeeLastNames(QStringLiteral("ADM"), QStringLiteral("Anita"), QString()).value,
        QStringList{QStringLiteral("Rao")});
}

void VisitStoreTest::employeeContactsOfTheChosenDepartmentOnly()
{
    // The contact query takes the department and all three names and returns every employee
    // matching them.
    const auto fin = store().employeeContacts(QStringLiteral("FIN"), QStringLiteral("Ravi"),
                                              QStringLiteral("Kumar"), QStringLiteral("Nair"));
    QVERIFY2(fin.ok(), qPrintable(fin.error.text()));
    QCOMPARE(fin.value.size(), 1);
    QCOMPARE(fin.value.at(0).mailAddress, QStringLiteral("ravi.nair@example.com"));
    QCOMPARE(fin.value.at(0).departmentName, QStringLiteral("Finance"));
    QCOMPARE(fin.value.at(0).employeeId, QStringLiteral("E1"));

    // Every argument is given in a different case and still matches, and the same three names in
    // the other department give that department's employee.
    const auto adm = store().employeeContacts(QStringLiteral("adm"), QStringLiteral("ravi"),
                                              QStringLiteral("kumar"), QStringLiteral("NAIR"));
    QCOMPARE(adm.value.size(), 1);
    QCOMPARE(adm.value.at(0).employeeId, QStringLiteral("E4"));
    QCOMPARE(adm.value.at(0).departmentName, QStringLiteral("Administration"));

    // Two employees of the same names in one department: both, in id order.
    KEST_VERIFY_SQL(*m_db,
                    QStringLiteral("insert into empmast (emp_id, first_name, middle_name, "
                                   "last_name, dept_code, mailid) values (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("E9"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                     QStringLiteral("Nair"), QStringLiteral("FIN"),
                     QStringLiteral("rkn2@example.com")});
    // Both employees come back, and E9 is at index 1 because results are ordered by id.
    const auto twins = store().employeeContacts(QStringLiteral("FIN"), QStringLiteral("Ravi"),
                                                QStringLiteral("Kumar"), QStringLiteral("Nair"));
    QCOMPARE(twins.value.size(), 2);
    QCOMPARE(twins.value.at(1).employeeId, QStringLiteral("E9"));

    // A null middle name matches the employee stored without one.
    const auto noMiddle = store().employeeContacts(QStringLiteral("ADM"), QStringLiteral("Anita"),
                                                   QString(), QStringLiteral("Rao"));
    QCOMPARE(noMiddle.value.size(), 1);
    QCOMPARE(noMiddle.value.at(0).mailAddress, QStringLiteral("anita.rao@example.com"));
}

void VisitStoreTest::employeeById()
{
    const EmployeeStore employees(m_db->db());
    // A lower-case id finds the employee.
    const auto found = employees.find(QStringLiteral("e3"));
    QVERIFY(found.ok() && found.value);
    QCOMPARE(found.value->employee.firstName, QStringLiteral("Anita"));
    QCOMPARE(found.value->employee.middleName, QString());
    QCOMPARE(found.value->employee.departmentCode, QStringLiteral("ADM"));
    QCOMPARE(found.value->employee.mailAddress, QStringLiteral("anita.rao@example.com"));
    // An unknown id is not an error; the optional is simply empty.
    QVERIFY(!employees.find(QStringLiteral("E77")).value);
}

void VisitStoreTest::itemsAreStoredPerSlotAndReplacedByASecondOk()
{
    // A second pass gets its own items first, so the replacement below can be shown to touch only
    // one pass.
    const qint64 pass = store().issue(sampleVisit()).value;
    const qint64 other = store().issue(sampleVisit(QStringLiteral("Arun"))).value;
    QVERIFY(!store()
                 .storeItems(other, {{QStringLiteral("K9"), QStringLiteral("Keys")}, {}, {}}, 1)
                 .error.isValid());

    // storedItems renders each slot as serial/description/quantity; all three slots are stored
    // even when empty, and each carries the quantity given.
    const QSqlError first =
        store()
            .storeItems(pass, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}, {}, {}}, 1)
            .error;
    QVERIFY2(!first.isValid(), qPrintable(first.text()));
    QCOMPARE(storedItems(*m_db, pass),
             (QStringList{QStringLiteral("SN-1/Laptop/1"), QStringLiteral("//1"),
                          QStringLiteral("//1")}));

    // A second save for the same pass replaces its three rows, and the new quantity 3 appears on
    // every slot.
    QVERIFY(!store()
                 .storeItems(pass,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {QString(), QStringLiteral("Bag")}},
                             3)
                 .error.isValid());
    QCOMPARE(storedItems(*m_db, pass),
             (QStringList{QStringLiteral("SN-1/Laptop/3"), QStringLiteral("C-7/Camera/3"),
                          QStringLiteral("/Bag/3")}));
    // The other pass's items are left as they were.
    QCOMPARE(
        storedItems(*m_db, other),
        (QStringList{QStringLiteral("K9/Keys/1"), QStringLiteral("//1"), QStringLiteral("//1")}));
    const QList<StoredVisit> visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 2);
    // The visit row's own item quantity follows the latest save: 3 for the first pass, 1 for the
    // other.
    QCOMPARE(visits.at(0).itemQuantity.toInt(), 3);
    QCOMPARE(visits.at(1).itemQuantity.toInt(), 1);
}

void VisitStoreTest::itemsOfAnUnknownPassAreNotStored()
{
    // Pass 5 was never issued, so an error is returned and no item row is written.
    const QSqlError error =
        store().storeItems(5, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}}, 1).error;
    QVERIFY(error.isValid());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from itemdetail")).toInt(), 0);
}

void VisitStoreTest::slipItemsGoOnTheVisitsOwnRow()
{
    const qint64 pass = store().issue(sampleVisit()).value;
    // Slip items are written onto the visit row itself, three texts and a total, not into the item
    // table.
    const QSqlError error =
        store()
            .storeSlipItems(pass, {QStringLiteral("Laptop"), QStringLiteral("Camera"), QString()},
                            2, QDateTime(QDate(2026, 3, 2), QTime(9, 20)))
            .error;
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QList<StoredVisit> visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 1);
    QCOMPARE(visits.at(0).number.toLongLong(), pass);
    QCOMPARE(visits.at(0).item1, QStringLiteral("Laptop"));
    QCOMPARE(visits.at(0).item2, QStringLiteral("Camera"));
    QCOMPARE(visits.at(0).item3, QString());
    QCOMPARE(visits.at(0).itemQuantity.toInt(), 2);

    // Without items: empty texts and no total.
    const qint64 plain = store().issue(sampleVisit(QStringLiteral("Arun"))).value;
    // With no quantity given, the total stays null instead of becoming zero.
    QVERIFY(!store()
                 .storeSlipItems(plain, {QString(), QString(), QString()}, std::nullopt,
                                 QDateTime(QDate(2026, 3, 2), QTime(9, 20)))
                 .error.isValid());
    visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 2);
    QVERIFY(visits.at(1).itemQuantity.isNull());
    // An unknown pass number gives an error even with no items to store.
    QVERIFY(store().storeSlipItems(99, {}, std::nullopt, QDateTime()).error.isValid());
}

void VisitStoreTest::openPassesAreTodaysWithoutTimeOut()
{
    // Worked case: passes 1 to 4 are issued, 1 on the previous day, and 3 is closed, so today
    // lists 2 and 4 in ascending order, the previous day lists 1, and the next day lists none.
    const QDate today(2026, 3, 2);
    VisitEntry yesterday = sampleVisit();
    yesterday.meetingDate = today.addDays(-1);
    QVERIFY(store().issue(yesterday).ok()); // 1: another day
    QVERIFY(store().issue(sampleVisit()).ok()); // 2: open
    QVERIFY(store().issue(sampleVisit()).ok()); // 3: closed below
    QVERIFY(store().issue(sampleVisit()).ok()); // 4: open
    // Closing with an empty list of returned items sets the time out and removes no item.
    QVERIFY(!store().recordTimeOut(3, QTime(10, 0), {}).error.isValid());
    QCOMPARE(store().openPasses(today).value, (QList<qint64>{2, 4}));
    QCOMPARE(store().openPasses(today.addDays(-1)).value, QList<qint64>{1});
    QCOMPARE(store().openPasses(today.addDays(1)).value, QList<qint64>());
}

void VisitStoreTest::timeOutClosesThePassAndRemovesOnlyReturnedItems()
{
    const qint64 pass = store().issue(sampleVisit()).value;
    QVERIFY(!store()
                 .storeItems(pass,
                             {{QStringLiteral("SN-1"), QStringLiteral("Laptop")},
                              {QStringLiteral("C-7"), QStringLiteral("Camera")},
                              {QString(), QStringLiteral("Bag")}},
                             3)
                 .error.isValid());
    // itemsOf returns the items in slot order, with the camera in slot 2.
    QCOMPARE(store().itemsOf(pass).value.size(), 3);
    QCOMPARE(store().itemsOf(pass).value.at(1).description, QStringLiteral("Camera"));

    // " c-7 " is the camera's serial as a caption may carry it; the bag has none.
    const QSqlError error =
        store().recordTimeOut(pass, QTime(17, 45, 30), {QStringLiteral(" c-7 "), QString()}).error;
    // Worked case: " c-7 " removes the C-7 row, so serials are compared trimmed and regardless of
    // case, while the empty serial given does not remove the bag, whose serial is also empty.
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    const QList<StoredVisit> visits = storedVisits(*m_db);
    QVERIFY(visits.at(0).timedOut);
    QCOMPARE(visits.at(0).timeOut, QTime(17, 45, 30));
    QCOMPARE(storedItems(*m_db, pass),
             (QStringList{QStringLiteral("SN-1/Laptop/3"), QStringLiteral("/Bag/3")}));
}

void VisitStoreTest::timeOutOfAnUnknownPassChangesNothing()
{
    const qint64 pass = store().issue(sampleVisit()).value;
    QVERIFY(!store()
                 .storeItems(pass, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}}, 1)
                 .error.isValid());
    // Pass + 1 was never issued; the call fails, and the real pass keeps its item and stays open.
    QVERIFY(
        store().recordTimeOut(pass + 1, QTime(12, 0), {QStringLiteral("SN-1")}).error.isValid());
    QCOMPARE(storedItems(*m_db, pass).size(), 1);
    QVERIFY(!storedVisits(*m_db).at(0).timedOut);
}

namespace {

// Collects the text of every statement SQLite runs on a connection.
int recordStatement(unsigned, void *statements, void *statement, void *)
{
    // The statement's text is the prepared SQL with its ? placeholders; it can be null, hence the
    // check.
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    if (sql)
        static_cast<QStringList *>(statements)->append(QString::fromUtf8(sql));
    // SQLite asks trace callbacks to return zero.
    return 0;
}

} // namespace

void VisitStoreTest::lookUpsReadTheirIndex()
{
    // Only SQLite can read its plan this way, so other backends skip this test.
    if (m_db->backend() != Backend::SQLite)
        QSKIP("The plan is read through SQLite's EXPLAIN QUERY PLAN.");
    // A visitor known only from a row without a number is still found.
    KEST_VERIFY_SQL(*m_db,
                    QStringLiteral("insert into visitor_information (first_name, last_name) "
                                   "values (?, ?)"),
                    {QStringLiteral("Ravi"), QStringLiteral("Unnumbered")});

    // Qt's SQLite driver exposes its connection as a QVariant holding a sqlite3 pointer; the type
    // name check guards the cast below.
    const QVariant handle = m_db->db().driver()->handle();
    QCOMPARE(handle.typeName(), "sqlite3*");
    // constData points at the stored pointer, so it is dereferenced once to get the connection.
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    QStringList statements;
    // From here every statement started on this connection is appended to the list, so only the
    // two look-ups below are traced.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, &statements);
    const auto earlier = store().findEarlierVisitor(QStringLiteral("ravi"));
    const auto open = store().openPasses(QDate(2026, 3, 2));
    // Tracing stops before the EXPLAIN queries run, or they would be appended to the list while it
    // is being iterated.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    QVERIFY(earlier.ok() && earlier.value.has_value());
    QCOMPARE(earlier.value->lastName, QStringLiteral("Unnumbered"));
    QVERIFY(open.ok());

    // The earlier visitor (numbered rows, then the rows without a number) and the open passes
    // of a day are read from their indexes in the order wanted: no table scan, no sort.
    QCOMPARE(statements.size(), 3);
    // Three statements: the numbered look-up finds no visit by that name, so the look-up over rows
    // without a number runs as well, followed by the open-pass query.
    for (const QString &statement : std::as_const(statements)) {
        QSqlQuery query(m_db->db());
        QVERIFY(query.prepare(QStringLiteral("explain query plan ") + statement));
        // One empty value is bound for each question mark, so each placeholder in the recorded
        // text gets a value.
        for (qsizetype i = 0; i < statement.count(QLatin1Char('?')); ++i)
            query.addBindValue(QString()); // the plan does not depend on the values
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QStringList plan;
        while (query.next())
            plan << query.value(3).toString();
        const QString shown = plan.join(QLatin1String("; "));
        // Each plan must name an index, must not scan the visit table, and must not build a
        // temporary B-tree for ordering.
        QVERIFY2(shown.contains(QLatin1String("USING INDEX")), qPrintable(statement + shown));
        QVERIFY2(!shown.contains(QLatin1String("SCAN visitor_information")), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("TEMP B-TREE")), qPrintable(shown));
    }
}

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(VisitStoreTest)
#include "tst_visitstore.moc"
