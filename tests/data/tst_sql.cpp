// The query helpers every store reads and writes through: first-column lists (NULLs, order,
// duplicates, bound values, a broken statement), the one value of a statement that always
// answers a row, changes and their transaction.
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

// Each slot gets a new TestDatabase from init, holding the same four visitor rows, and loses it in
// cleanup, so counts and names seen by one slot never come from another.
class SqlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void queryTextsListsFirstColumnInOrder();
    void queryTextsOfNullOrEmptyColumnIsEmpty_data();
    void queryTextsOfNullOrEmptyColumnIsEmpty();
    void queryTextsBindsValues();
    void brokenStatementIsAFailure();
    void queryValueWithoutARowIsAFailure();
    void rowsAndFirstRowAreRead();
    void transactionRollsBackUnlessCommitted();
    void failedWorkLeavesNothingStored();
    void controlCharactersAreRefusedWithTheirColumn_data();
    void controlCharactersAreRefusedWithTheirColumn();

private:
    // Created in init and reset in cleanup; every slot reaches the database through this pointer.
    std::unique_ptr<TestDatabase> m_db;
};

void SqlTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    // A database that did not open stops the slot here, with its error text, before any insert
    // runs against it.
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // The four rows are built for the later checks. Passes 1 and 3 repeat first and middle name,
    // pass 2 has a NULL middle name, and pass 4 has a NULL first name with an empty middle name.
    // So count(*) is 4, and an update by that repeated first name touches 2 rows.
    const QString insert = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, middle_name) values (?, ?, ?)");
    KEST_VERIFY_SQL(*m_db, insert, {1, QStringLiteral("Rahul"), QStringLiteral("S")});
    KEST_VERIFY_SQL(*m_db, insert, {2, QStringLiteral("Priya"), QVariant()});
    KEST_VERIFY_SQL(*m_db, insert, {3, QStringLiteral("Rahul"), QStringLiteral("S")});
    KEST_VERIFY_SQL(*m_db, insert, {4, QVariant(), QStringLiteral("")});
}

// Dropping the database after each slot keeps no rows or open transactions over into the next
// init.
void SqlTest::cleanup() { m_db.reset(); }

void SqlTest::queryTextsListsFirstColumnInOrder()
{
    // Ordered by pass number, middle_name reads "S", NULL, "S", "". The result is therefore S, S
    // and an empty text, three entries from four rows, while the first_name column is ignored.
    const auto texts = queryTexts(
        m_db->db(),
        QStringLiteral(
            "select middle_name, first_name from visitor_information order by gatepass_num"));
    QVERIFY2(texts.ok(), qPrintable(texts.error.text()));
    // NULL skipped, the empty text kept, only the first column used, duplicates kept.
    QCOMPARE(texts.value, (QStringList{QStringLiteral("S"), QStringLiteral("S"), QString()}));
}

// timeout is never written by init, so every seeded row holds NULL; dept_mast gets no rows at all.
// Both must give an empty list that still counts as success.
void SqlTest::queryTextsOfNullOrEmptyColumnIsEmpty_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("all NULL") << QStringLiteral("select timeout from visitor_information");
    QTest::newRow("no rows") << QStringLiteral("select dept_code from dept_mast");
}

void SqlTest::queryTextsOfNullOrEmptyColumnIsEmpty()
{
    QFETCH(QString, sql);
    const auto texts = queryTexts(m_db->db(), sql);
    // An empty answer is ok(), unlike the broken statement later, which is not.
    QVERIFY(texts.ok());
    QVERIFY(texts.value.isEmpty());
}

void SqlTest::queryTextsBindsValues()
{
    // The apostrophe would end an SQL literal if spliced into the text; bound through ?, it is
    // stored and compared as it is.
    const QString quoted = QStringLiteral("O'Brien");
    KEST_VERIFY_SQL(
        *m_db,
        QStringLiteral("insert into visitor_information (gatepass_num, first_name, last_name) "
                       "values (?, ?, ?)"),
        {5, quoted, QStringLiteral("Kelly")});
    // lower() on both sides lets the all-lowercase bound text match the stored mixed-case name.
    // Only pass 5 matches, so exactly one last name comes back.
    const auto texts = queryTexts(m_db->db(),
                                  QStringLiteral("select last_name from visitor_information "
                                                 "where lower(first_name) = lower(?)"),
                                  {QStringLiteral("o'brien")});
    QVERIFY(texts.ok());
    QCOMPARE(texts.value, QStringList{QStringLiteral("Kelly")});
}

void SqlTest::brokenStatementIsAFailure()
{
    // One statement naming a column and table that do not exist, sent through every helper. Each
    // must report failure rather than an empty success.
    const QString broken = QStringLiteral("select nothing from nowhere");
    const auto texts = queryTexts(m_db->db(), broken);
    QVERIFY(!texts.ok());
    // The failure carries driver text, and the list stays empty rather than partly filled.
    QVERIFY(!texts.error.text().isEmpty());
    QVERIFY(texts.value.isEmpty());
    QVERIFY(!queryValue(m_db->db(), broken).ok());
    QVERIFY(!runChange(m_db->db(), QStringLiteral("delete from nowhere")).ok());
    // The reader returns a constant, because the check is only that a failed statement yields no
    // rows and a failed status.
    const auto rows = queryRows(m_db->db(), broken, {}, [](const QSqlQuery &) { return 1; });
    QVERIFY(!rows.ok() && rows.value.isEmpty());
}

void SqlTest::queryValueWithoutARowIsAFailure()
{
    // count(*) always answers one row; with the four seeded rows, that row holds 4.
    const auto count =
        queryValue(m_db->db(), QStringLiteral("select count(*) from visitor_information"));
    QVERIFY(count.ok());
    QCOMPARE(count.value.toInt(), 4);
    // A statement that should always answer a row but answers none is never taken for a value.
    const auto none = queryValue(m_db->db(),
                                 QStringLiteral("select gatepass_num from visitor_information "
                                                "where gatepass_num = ?"),
                                 {99});
    QVERIFY(!none.ok());
    QVERIFY(!none.error.text().isEmpty());
}

void SqlTest::rowsAndFirstRowAreRead()
{
    // The bound lower limit and the ordering fix the results: >= 2 gives 2, 3, 4; the first row
    // for >= 3 is 3; and >= 9 gives no row.
    const QString sql = QStringLiteral("select gatepass_num from visitor_information "
                                       "where gatepass_num >= ? order by gatepass_num");
    const auto read = [](const QSqlQuery &query) { return query.value(0).toInt(); };
    const auto rows = queryRows(m_db->db(), sql, {2}, read);
    QVERIFY(rows.ok());
    QCOMPARE(rows.value, (QList<int>{2, 3, 4}));
    const auto first = queryFirstRow(m_db->db(), sql, {3}, read);
    QVERIFY(first.ok() && first.value);
    QCOMPARE(*first.value, 3);
    // Unlike queryValue, queryFirstRow treats no row as success with an empty optional.
    const auto none = queryFirstRow(m_db->db(), sql, {9}, read);
    QVERIFY(none.ok() && !none.value);
    // runChange reports the affected row count: passes 1 and 3 share the bound first name, so 2.
    const auto changed = runChange(m_db->db(),
                                   QStringLiteral("update visitor_information set purpose = ? "
                                                  "where first_name = ?"),
                                   {QStringLiteral("Audit"), QStringLiteral("Rahul")});
    QVERIFY(changed.ok());
    QCOMPARE(changed.value, 2);
}

void SqlTest::transactionRollsBackUnlessCommitted()
{
    const QString insert =
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    {
        // The first transaction is begun and used, then destroyed without commit; the count of
        // zero after the block shows that its insert was undone.
        Transaction tx(m_db->db(), true);
        QVERIFY(tx.begin());
        KEST_VERIFY_SQL(*m_db, insert, {QStringLiteral("ADM"), QStringLiteral("Administration")});
        // leaves scope without commit
    }
    // scalar reads outside any transaction, so it sees only what was actually kept.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), 0);
    {
        Transaction tx(m_db->db());
        QVERIFY(tx.begin());
        KEST_VERIFY_SQL(*m_db, insert, {QStringLiteral("FIN"), QStringLiteral("Finance")});
        // After commit the transaction is no longer active, and its row survives the end of the
        // block.
        QVERIFY(tx.commit());
        QVERIFY(!tx.isActive());
    }
    QCOMPARE(m_db->scalar(QStringLiteral("select dept_name from dept_mast")).toString(),
             QStringLiteral("Finance"));
}

void SqlTest::failedWorkLeavesNothingStored()
{
    const QString insert =
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    // inTransaction hands the lambda a query and returns whatever status the lambda returns. The
    // first failing step is returned at once, so later steps never run.
    const DbStatus failed = inTransaction(m_db->db(), [&](QSqlQuery &query) -> DbStatus {
        if (const DbStatus done = runStatement(query, insert, {QStringLiteral("ADM"), QString()});
            !done.ok())
            return done;
        // The first insert succeeds; this second one is expected to fail against it, which makes
        // the whole unit fail.
        return runStatement(query, insert, {QStringLiteral("adm"), QString()}); // the same code
    });
    QVERIFY(!failed.ok());
    // Zero rows: the first insert, although it succeeded on its own, was not kept once the unit
    // failed.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), 0);
    // The same connection then accepts a fresh unit with the same code, and its one row is kept.
    const DbStatus done = inTransaction(m_db->db(), [&](QSqlQuery &query) {
        return runStatement(query, insert,
                            {QStringLiteral("ADM"), QStringLiteral("Administration")});
    });
    QVERIFY2(done.ok(), qPrintable(done.error.text()));
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), 1);
}

// Each row gives the statement, its bound values, whether it runs inside inTransaction or through
// runChange, the table.column the message must name, and the character as U+ plus four hex digits.
// An empty column means the statement must succeed.
void SqlTest::controlCharactersAreRefusedWithTheirColumn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("inATransaction");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("character");
    // Builds a QString from raw UTF-16 units, so NUL and other control units sit inside the text.
    // For example, {'P','r',0,'i'} is four characters with NUL third, which a C string literal
    // would cut at the NUL.
    const auto text = [](std::initializer_list<char16_t> units) {
        QString t;
        for (char16_t unit : units)
            t.append(QChar(unit));
        return t;
    };
    const QString insertVisit = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, middle_name) values (?, ?, ?)");
    QTest::newRow("NUL in an insert (PostgreSQL's driver cut the statement there)")
        << insertVisit << QVariantList{9, text({u'P', u'r', 0, u'i'}), QStringLiteral("K")} << false
        << QStringLiteral("visitor_information.first_name") << QStringLiteral("U+0000");
    QTest::newRow("ESC in the last value of an insert")
        << insertVisit << QVariantList{9, QStringLiteral("Priya"), text({u'K', 0x1b, u'['})} << true
        << QStringLiteral("visitor_information.middle_name") << QStringLiteral("U+001B");
    // The offending value is the third placeholder, after an integer and a plain text, and the
    // literal 1 is not a placeholder. The message must still name item1SrNo, the column of that
    // value.
    QTest::newRow("a number before the value")
        << QStringLiteral("insert into itemdetail (gatepass_no, item1, item1SrNo, totNoItem) "
                          "values (?, ?, ?, 1)")
        << QVariantList{1, QStringLiteral("SN-1"), text({u'L', 0x07})} << false
        << QStringLiteral("itemdetail.item1SrNo") << QStringLiteral("U+0007");
    // In the update, the bad value fills the second placeholder, address; the third bound value is
    // only the where key and names no column.
    QTest::newRow("DEL in an update")
        << QStringLiteral("update visitor_information set vist_company = ?, address = ? "
                          "where gatepass_num = ?")
        << QVariantList{QStringLiteral("Acme"), text({u'1', u'2', 0x7f}), 1} << true
        << QStringLiteral("visitor_information.address") << QStringLiteral("U+007F");
    // 0x85 lies above 0x7F, among the control characters of the upper half; it sits in the first
    // placeholder, dept_code.
    QTest::newRow("a control character of the upper half")
        << QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)")
        << QVariantList{text({u'F', 0x85}), QStringLiteral("Finance")} << false
        << QStringLiteral("dept_mast.dept_code") << QStringLiteral("U+0085");
    // The only control characters a text keeps; no column: nothing refused.
    QTest::newRow("tab, CR and LF are stored as they are")
        << QStringLiteral("update visitor_information set address = ? where gatepass_num = ?")
        << QVariantList{QStringLiteral("12 Lake Road\r\nKochi\t682001\nIndia"), 2} << false
        << QString() << QString();
}

void SqlTest::controlCharactersAreRefusedWithTheirColumn()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(bool, inATransaction);
    QFETCH(QString, column);
    QFETCH(QString, character);
    const QString everything =
        QStringLiteral("select gatepass_num, first_name, middle_name, vist_company, address from "
                       "visitor_information order by gatepass_num");
    // Snapshot of all three tables before the run, so a refusal can be checked to have stored
    // nothing anywhere.
    const auto visits = m_db->rows(everything);
    const int items = m_db->scalar(QStringLiteral("select count(*) from itemdetail")).toInt();
    const int departments = m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt();
    // Both paths expose the same QSqlError, so one set of checks covers runChange and a statement
    // inside inTransaction.
    const QSqlError error = inATransaction
        ? inTransaction(m_db->db(),
                        [&](QSqlQuery &query) { return runStatement(query, sql, values); })
              .error
        : runChange(m_db->db(), sql, values).error;
    // The accepted row: the address of pass 2 reads back exactly as the first bound value, with
    // CR, LF and tab intact.
    if (column.isEmpty()) {
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        QCOMPARE(m_db->scalar(QStringLiteral("select address from visitor_information where "
                                             "gatepass_num = 2")),
                 values.constFirst());
        return;
    }
    QVERIFY(error.isValid());
    // The same words on every database: the column and the character, never the driver's text.
    QCOMPARE(error.text(),
             QStringLiteral("The text for %1 holds a control character (%2), which is not stored: "
                            "only tabs and line breaks are. Remove it and try again.")
                 .arg(column, character));
    // The tables are unchanged, including values of the same statement that came before the
    // refused one.
    QCOMPARE(m_db->rows(everything), visits);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from itemdetail")).toInt(), items);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), departments);
}

// Runs the slots with a Qt application object but no GUI.
QTEST_GUILESS_MAIN(SqlTest)
#include "tst_sql.moc"
