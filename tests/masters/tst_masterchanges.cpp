// The masters' changes without a screen: the checks before a change, keys whatever their
// letter case, and refused entries told apart from database failures.
#include "masters/MasterChanges.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

using Refusal = std::optional<kest::MasterChanges::Refusal>;
// Lets an optional Refusal be a data column. An empty value means the change is expected to be
// accepted.
Q_DECLARE_METATYPE(Refusal)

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
    // A fresh desk is built in init and dropped in cleanup, so no test sees another test's rows.
    std::unique_ptr<TestDesk> m_desk;
    // A new MasterChanges is built on the desk's context for every call, so the tests keep no
    // instance between steps.
    MasterChanges changes() const { return MasterChanges(m_desk->ctx.db); }
    // The table name is appended unquoted, so only the literal names used by these tests belong
    // here.
    int count(const char *table) const
    {
        return m_desk->database
            .scalar(QStringLiteral("select count(*) from ") + QLatin1String(table))
            .toInt();
    }
};

void MasterChangesTest::init()
{
    m_desk = std::make_unique<TestDesk>();
    QVERIFY2(m_desk->database.ok(), qPrintable(m_desk->database.error()));
    // The seed is one department, FIN, and one employee, E001, with a valid mail. The counts below
    // start from 1.
    KEST_VERIFY_SQL(
        m_desk->database,
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values ('FIN', 'Finance')"));
    KEST_VERIFY_SQL(m_desk->database,
                    QStringLiteral("insert into empmast (emp_id, first_name, dept_code, mailid) "
                                   "values ('E001', 'Asha', 'FIN', 'asha@example.com')"));
}

void MasterChangesTest::cleanup() { m_desk.reset(); }

void MasterChangesTest::addEmployee_data()
{
    using O = MasterChanges::Refusal;
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<Refusal>("refusal");
    const QString mail = QStringLiteral("ravi@example.com");
    QTest::newRow("new employee") << QStringLiteral("E002") << mail << Refusal();
    QTest::newRow("mail not valid")
        << QStringLiteral("E002") << QStringLiteral("ravi.example.com") << Refusal(O::InvalidMail);
    // Both fields are empty, yet the refusal is InvalidMail, which shows the mail is checked
    // before the id.
    QTest::newRow("mail checked before the id")
        << QString() << QString() << Refusal(O::InvalidMail);
    QTest::newRow("empty id") << QString() << mail << Refusal(O::InvalidEntry);
    // "e001" collides with the stored "E001", so ids are compared regardless of letter case.
    QTest::newRow("id stored in other case")
        << QStringLiteral("e001") << mail << Refusal(O::InvalidEntry);
}

void MasterChangesTest::addEmployee()
{
    QFETCH(QString, id);
    QFETCH(QString, mail);
    QFETCH(Refusal, refusal);
    const auto added = changes().addEmployee(
        {id, QStringLiteral("Ravi"), {}, QStringLiteral("Nair"), QStringLiteral("FIN"), mail});
    // A refusal is not a failure: every row, refused or not, must come back without a database
    // error.
    QVERIFY2(!added.failed(), qPrintable(added.error.text()));
    QCOMPARE(added.refusal, refusal);
    QCOMPARE(added.ok(), !refusal);
    // The seeded employee alone stays after a refusal. An accepted add makes two.
    QCOMPARE(count("empmast"), refusal ? 1 : 2);
}

void MasterChangesTest::updateAndRemoveWhateverTheCaseOfTheId()
{
    using O = MasterChanges::Refusal;
    // The lower-case id still reaches the stored E001, as the mail read back next proves.
    const auto updated = changes().updateEmployee({QStringLiteral("e001"),
                                                   QStringLiteral("Asha"),
                                                   {},
                                                   QStringLiteral("Rao"),
                                                   QStringLiteral("FIN"),
                                                   QStringLiteral("asha.rao@example.com")});
    QVERIFY2(updated.ok(), qPrintable(updated.error.text()));
    QCOMPARE(m_desk->database.scalar(QStringLiteral("select mailid from empmast")).toString(),
             QStringLiteral("asha.rao@example.com"));
    // A mail of "x" is refused as InvalidMail before the empty names are looked at.
    QCOMPARE(changes()
                 .updateEmployee({QStringLiteral("E001"), {}, {}, {}, {}, QStringLiteral("x")})
                 .refusal,
             Refusal(O::InvalidMail));
    // Removing an id that no row holds is a refusal (UnknownId), not a failure.
    QCOMPARE(changes().removeEmployee(QStringLiteral("E404")).refusal, Refusal(O::UnknownId));
    QVERIFY(changes().removeEmployee(QStringLiteral("e001")).ok());
    QCOMPARE(count("empmast"), 0);
}

void MasterChangesTest::addDepartment_data()
{
    using O = MasterChanges::Refusal;
    QTest::addColumn<QString>("code");
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("new department") << QStringLiteral("ENG") << Refusal();
    QTest::newRow("empty code") << QString() << Refusal(O::InvalidEntry);
    // "fin" collides with the seeded FIN, just as employee ids do.
    QTest::newRow("code stored in other case") << QStringLiteral("fin") << Refusal(O::InvalidEntry);
}

void MasterChangesTest::addDepartment()
{
    QFETCH(QString, code);
    QFETCH(Refusal, refusal);
    const auto added = changes().addDepartment(code, QStringLiteral("Engineering"));
    QVERIFY2(!added.failed(), qPrintable(added.error.text()));
    QCOMPARE(added.refusal, refusal);
    QCOMPARE(count("dept_mast"), refusal ? 1 : 2);
}

void MasterChangesTest::databaseFailureIsNotAnInvalidEntry()
{
    // A table the change cannot reach: the failure comes back as an error, not as a refusal.
    KEST_VERIFY_SQL(m_desk->database, QStringLiteral("drop table dept_mast"));
    const auto added =
        changes().addDepartment(QStringLiteral("ENG"), QStringLiteral("Engineering"));
    QVERIFY(added.failed());
    QVERIFY(!added.refused());
    QVERIFY(!added.error.text().isEmpty());
}

QTEST_GUILESS_MAIN(MasterChangesTest)
#include "tst_masterchanges.moc"
