// The masters' changes without a screen: the checks before a change, keys whatever their
// letter case, and refused entries told apart from database failures.
#include "masters/MasterChanges.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

Q_DECLARE_METATYPE(kest::MasterChanges::Outcome)

class MasterChangesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addEmployee_data();
    void addEmployee();
    void updateAndRemoveWhateverTheCaseOfTheId();
    void addDepartment_data();
    void addDepartment();
    void databaseFailureIsNotAnInvalidEntry();

private:
    std::unique_ptr<TestDesk> m_desk;
    MasterChanges changes() const { return MasterChanges(m_desk->ctx.db); }
    int count(const char *table) const
    {
        return m_desk->database.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }
};

void MasterChangesTest::init()
{
    m_desk = std::make_unique<TestDesk>();
    QVERIFY2(m_desk->database.ok(), qPrintable(m_desk->database.error()));
    KEST_VERIFY_SQL(m_desk->database, QStringLiteral("insert into dept_mast (dept_code, dept_name) values ('FIN', 'Finance')"));
    KEST_VERIFY_SQL(m_desk->database,
                    QStringLiteral("insert into empmast (emp_id, first_name, dept_code, mailid) "
                                   "values ('E001', 'Asha', 'FIN', 'asha@example.com')"));
}

void MasterChangesTest::cleanup() { m_desk.reset(); }

void MasterChangesTest::addEmployee_data()
{
    using O = MasterChanges::Outcome;
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<O>("outcome");
    const QString mail = QStringLiteral("ravi@example.com");
    QTest::newRow("new employee") << QStringLiteral("E002") << mail << O::Done;
    QTest::newRow("mail not valid") << QStringLiteral("E002") << QStringLiteral("ravi.example.com") << O::InvalidMail;
    QTest::newRow("mail checked before the id") << QString() << QString() << O::InvalidMail;
    QTest::newRow("empty id") << QString() << mail << O::InvalidEntry;
    QTest::newRow("id stored in other case") << QStringLiteral("e001") << mail << O::InvalidEntry;
}

void MasterChangesTest::addEmployee()
{
    QFETCH(QString, id);
    QFETCH(QString, mail);
    QFETCH(MasterChanges::Outcome, outcome);
    const auto added = changes().addEmployee({id, QStringLiteral("Ravi"), {}, QStringLiteral("Nair"),
                                              QStringLiteral("FIN"), mail});
    QVERIFY2(added.ok(), qPrintable(added.error.text()));
    QCOMPARE(added.value, outcome);
    QCOMPARE(count("empmast"), outcome == MasterChanges::Outcome::Done ? 2 : 1);
}

void MasterChangesTest::updateAndRemoveWhateverTheCaseOfTheId()
{
    using O = MasterChanges::Outcome;
    const auto updated = changes().updateEmployee({QStringLiteral("e001"), QStringLiteral("Asha"), {},
                                                   QStringLiteral("Rao"), QStringLiteral("FIN"),
                                                   QStringLiteral("asha.rao@example.com")});
    QVERIFY2(updated.ok(), qPrintable(updated.error.text()));
    QCOMPARE(updated.value, O::Done);
    QCOMPARE(m_desk->database.scalar(QStringLiteral("select mailid from empmast")).toString(),
             QStringLiteral("asha.rao@example.com"));
    QCOMPARE(changes().updateEmployee({QStringLiteral("E001"), {}, {}, {}, {}, QStringLiteral("x")}).value,
             O::InvalidMail);
    QCOMPARE(changes().removeEmployee(QStringLiteral("E404")).value, O::UnknownId);
    QCOMPARE(changes().removeEmployee(QStringLiteral("e001")).value, O::Done);
    QCOMPARE(count("empmast"), 0);
}

void MasterChangesTest::addDepartment_data()
{
    using O = MasterChanges::Outcome;
    QTest::addColumn<QString>("code");
    QTest::addColumn<O>("outcome");
    QTest::newRow("new department") << QStringLiteral("ENG") << O::Done;
    QTest::newRow("empty code") << QString() << O::InvalidEntry;
    QTest::newRow("code stored in other case") << QStringLiteral("fin") << O::InvalidEntry;
}

void MasterChangesTest::addDepartment()
{
    QFETCH(QString, code);
    QFETCH(MasterChanges::Outcome, outcome);
    const auto added = changes().addDepartment(code, QStringLiteral("Engineering"));
    QVERIFY2(added.ok(), qPrintable(added.error.text()));
    QCOMPARE(added.value, outcome);
    QCOMPARE(count("dept_mast"), outcome == MasterChanges::Outcome::Done ? 2 : 1);
}

void MasterChangesTest::databaseFailureIsNotAnInvalidEntry()
{
    // A table the change cannot reach: the failure comes back as an error, not as a refusal.
    KEST_VERIFY_SQL(m_desk->database, QStringLiteral("drop table dept_mast"));
    const auto added = changes().addDepartment(QStringLiteral("ENG"), QStringLiteral("Engineering"));
    QVERIFY(!added.ok());
    QVERIFY(!added.error.text().isEmpty());
}

QTEST_GUILESS_MAIN(MasterChangesTest)
#include "tst_masterchanges.moc"
