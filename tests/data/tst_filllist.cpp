// Filling drop-down lists from the database: clearing or appending, NULLs, order, bad names.
#include "data/ComboBoxList.h"
#include "data/FillList.h"
#include "data/Transaction.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class FillListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fillControlClearsAndListsDistinctValues();
    void fillControlOfNullOrEmptyColumnLeavesEmptyList_data();
    void fillControlOfNullOrEmptyColumnLeavesEmptyList();
    void fillControlRefusesNamesThatAreNotNames();
    void fillControlWithSqlAppendsInOrder();
    void fillControlWithSqlTwiceListsTwice();
    void fillControlWithSqlEmptyResultChangesNothing();
    void fillControlWithSqlBindsValues();
    void fillControlWithSqlReportsBrokenStatement();
    void comboBoxIsFilledAndClearedWithItsText();
    void transactionRollsBackUnlessCommitted();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void FillListTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const QString insert = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, middle_name) values (?, ?, ?)");
    KEST_VERIFY_SQL(*m_db, insert, {1, QStringLiteral("Rahul"), QStringLiteral("S")});
    KEST_VERIFY_SQL(*m_db, insert, {2, QStringLiteral("Priya"), QVariant()});
    KEST_VERIFY_SQL(*m_db, insert, {3, QStringLiteral("Rahul"), QStringLiteral("S")});
    KEST_VERIFY_SQL(*m_db, insert, {4, QVariant(), QStringLiteral("")});
}

void FillListTest::cleanup() { m_db.reset(); }

void FillListTest::fillControlClearsAndListsDistinctValues()
{
    StringListControl list;
    list.append(QStringLiteral("left over"));
    const QSqlError error = clsFillList(m_db->db()).FillControl(list, QStringLiteral("visitor_information"),
                                                                QStringLiteral("first_name"));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QStringList items = list.items();
    items.sort();
    QCOMPARE(items, (QStringList{QStringLiteral("Priya"), QStringLiteral("Rahul")}));
}

void FillListTest::fillControlOfNullOrEmptyColumnLeavesEmptyList_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("all NULL") << QStringLiteral("visitor_information") << QStringLiteral("timeout");
    QTest::newRow("no rows") << QStringLiteral("dept_mast") << QStringLiteral("dept_code");
}

void FillListTest::fillControlOfNullOrEmptyColumnLeavesEmptyList()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    StringListControl list;
    list.append(QStringLiteral("left over"));
    QVERIFY(!clsFillList(m_db->db()).FillControl(list, table, column).isValid());
    QVERIFY(list.items().isEmpty());
}

void FillListTest::fillControlRefusesNamesThatAreNotNames()
{
    StringListControl list;
    list.append(QStringLiteral("left over"));
    const QSqlError error = clsFillList(m_db->db()).FillControl(
        list, QStringLiteral("login; delete from login"), QStringLiteral("user_name"));
    QVERIFY(error.isValid());
    QVERIFY(list.items().isEmpty());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from visitor_information")).toInt(), 4);
}

void FillListTest::fillControlWithSqlAppendsInOrder()
{
    StringListControl list;
    list.append(QStringLiteral("already there"));
    const QSqlError error = clsFillList(m_db->db()).FillControlWithSQL(
        list, QStringLiteral("select middle_name, first_name from visitor_information order by gatepass_num"));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    // NULL skipped, the empty text kept, only the first column used, duplicates kept.
    QCOMPARE(list.items(), (QStringList{QStringLiteral("already there"), QStringLiteral("S"),
                                        QStringLiteral("S"), QString()}));
}

void FillListTest::fillControlWithSqlTwiceListsTwice()
{
    StringListControl list;
    const QString sql = QStringLiteral("select distinct first_name from visitor_information "
                                       "where first_name is not null order by first_name");
    clsFillList fill(m_db->db());
    QVERIFY(!fill.FillControlWithSQL(list, sql).isValid());
    QVERIFY(!fill.FillControlWithSQL(list, sql).isValid());
    QCOMPARE(list.items(), (QStringList{QStringLiteral("Priya"), QStringLiteral("Rahul"),
                                        QStringLiteral("Priya"), QStringLiteral("Rahul")}));
}

void FillListTest::fillControlWithSqlEmptyResultChangesNothing()
{
    StringListControl list;
    list.append(QStringLiteral("kept"));
    QVERIFY(!clsFillList(m_db->db())
                 .FillControlWithSQL(list, QStringLiteral("select user_name from login"))
                 .isValid());
    QCOMPARE(list.items(), QStringList{QStringLiteral("kept")});
}

void FillListTest::fillControlWithSqlBindsValues()
{
    StringListControl list;
    const QString quoted = QStringLiteral("O'Brien");
    KEST_VERIFY_SQL(*m_db, QStringLiteral("insert into visitor_information (gatepass_num, first_name, last_name) "
                                          "values (?, ?, ?)"),
                    {5, quoted, QStringLiteral("Kelly")});
    QVERIFY(!clsFillList(m_db->db())
                 .FillControlWithSQL(list,
                                     QStringLiteral("select last_name from visitor_information "
                                                    "where lower(first_name) = lower(?)"),
                                     {QStringLiteral("o'brien")})
                 .isValid());
    QCOMPARE(list.items(), QStringList{QStringLiteral("Kelly")});
}

void FillListTest::fillControlWithSqlReportsBrokenStatement()
{
    StringListControl list;
    list.append(QStringLiteral("kept"));
    const QSqlError error = clsFillList(m_db->db())
                                .FillControlWithSQL(list, QStringLiteral("select nothing from nowhere"));
    QVERIFY(error.isValid());
    QCOMPARE(list.items(), QStringList{QStringLiteral("kept")});
}

void FillListTest::comboBoxIsFilledAndClearedWithItsText()
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));
    ComboBoxList list(&combo);
    QVERIFY(!clsFillList(m_db->db())
                 .FillControl(list, QStringLiteral("visitor_information"), QStringLiteral("middle_name"))
                 .isValid());
    QStringList items = list.items();
    items.sort();
    QCOMPARE(items, (QStringList{QString(), QStringLiteral("S")}));
    QCOMPARE(combo.count(), 2);
    list.clear();
    QCOMPARE(combo.count(), 0);
    QCOMPARE(combo.currentText(), QString());
}

void FillListTest::transactionRollsBackUnlessCommitted()
{
    const QString insert = QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    {
        Transaction tx(m_db->db(), true);
        QVERIFY(tx.begin());
        KEST_VERIFY_SQL(*m_db, insert, {QStringLiteral("ADM"), QStringLiteral("Administration")});
        // leaves scope without commit
    }
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), 0);
    {
        Transaction tx(m_db->db());
        QVERIFY(tx.begin());
        KEST_VERIFY_SQL(*m_db, insert, {QStringLiteral("FIN"), QStringLiteral("Finance")});
        QVERIFY(tx.commit());
        QVERIFY(!tx.isActive());
    }
    QCOMPARE(m_db->scalar(QStringLiteral("select dept_name from dept_mast")).toString(),
             QStringLiteral("Finance"));
}

QTEST_MAIN(FillListTest)
#include "tst_filllist.moc"
