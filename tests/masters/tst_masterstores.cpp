// Employees and departments as stored: round trips, keys the database refuses, exact texts.
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"
#include "support/TestDatabase.h"
#include "visitors/VisitStore.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

class MasterStoresTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void employeeRoundTrip();
    void employeeKeysRefused_data();
    void employeeKeysRefused();
    void textsStoredExactly();
    void nullNamesAndMailLoadAsEmpty();
    void employeeWithoutDepartmentIsNotLoaded();
    void updateAndDeleteCountTheRowsTheyChange();
    void departments();
    void visitorDeskFindsWhatTheMastersAdd();

private:
    // The baseline employee E001 in department FIN; tests copy it and change one field, so every
    // comparison is against known values. The brace order is id, first, middle and last name,
    // department code and mail address, as the later field changes show.
    Employee asha() const
    {
        return {QStringLiteral("E001"), QStringLiteral("Asha"),
                QStringLiteral("K"),    QStringLiteral("Rao"),
                QStringLiteral("FIN"),  QStringLiteral("asha.rao@example.com")};
    }
    // Created anew in init and dropped in cleanup, so each test slot works on its own TestDatabase
    // object.
    std::unique_ptr<TestDatabase> m_db;
};

void MasterStoresTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    // A QVERIFY failing in init stops the test slot before it runs, so no test body runs on a
    // database that did not open.
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    const DepartmentStore departments(m_db->db());
    // FIN and ENG are seeded because an employee only loads while its department exists; see
    // employeeWithoutDepartmentIsNotLoaded.
    QVERIFY(!departments.add(QStringLiteral("FIN"), QStringLiteral("Finance")).error.isValid());
    QVERIFY(!departments.add(QStringLiteral("ENG"), QStringLiteral("Engineering")).error.isValid());
}

void MasterStoresTest::cleanup() { m_db.reset(); }

void MasterStoresTest::employeeRoundTrip()
{
    const EmployeeStore store(m_db->db());
    QVERIFY(!store.add(asha()).error.isValid());

    auto loaded = store.load(QStringLiteral("e001")); // ids match whatever their case
    QVERIFY(loaded.ok());
    QVERIFY(loaded.value.has_value());
    // The loaded record carries the id as it was asked for, e001, not the stored E001, so the
    // expected copy takes that spelling before the whole-record compare.
    Employee expected = asha();
    expected.id = QStringLiteral("e001");
    QCOMPARE(*loaded.value, expected);

    Employee moved = asha();
    moved.departmentCode = QStringLiteral("ENG");
    moved.mailAddress = QString(QLatin1String("")); // an update may empty the mail address
    QCOMPARE(store.update(moved).value, 1);
    loaded = store.load(QStringLiteral("E001"));
    QCOMPARE(loaded.value->departmentCode, QStringLiteral("ENG"));
    QCOMPARE(loaded.value->mailAddress, QString());
    // The column holds an empty string, not NULL: toString() alone cannot tell the two apart, so
    // the next line checks isNull separately.
    QCOMPARE(m_db->scalar(QStringLiteral("select mailid from empmast")).toString(), QString());
    QVERIFY(!m_db->scalar(QStringLiteral("select mailid from empmast")).isNull());

    // remove reports the rows it deleted; a later load of the same id is still ok() but carries no
    // value, so absence is not an error.
    QCOMPARE(store.remove(QStringLiteral("E001")).value, 1);
    loaded = store.load(QStringLiteral("E001"));
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value.has_value());
}

void MasterStoresTest::employeeKeysRefused_data()
{
    QTest::addColumn<QString>("id");
    // Each row must be refused: an exact duplicate, a duplicate differing only in case, and an
    // empty id.
    QTest::newRow("same id") << QStringLiteral("E001");
    QTest::newRow("same id in other case") << QStringLiteral("e001");
    QTest::newRow("empty id") << QString(QLatin1String(""));
}

void MasterStoresTest::employeeKeysRefused()
{
    QFETCH(QString, id);
    const EmployeeStore store(m_db->db());
    QVERIFY(!store.add(asha()).error.isValid());
    Employee second = asha();
    second.id = id;
    second.firstName = QStringLiteral("Other");
    QVERIFY(store.add(second).error.isValid());
    // The refused add leaves the first row untouched: still one row, and its first name is still
    // Asha rather than Other.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from empmast")).toInt(), 1);
    QCOMPARE(m_db->scalar(QStringLiteral("select first_name from empmast")).toString(),
             QStringLiteral("Asha"));
}

void MasterStoresTest::textsStoredExactly()
{
    const EmployeeStore store(m_db->db());
    // A quote inside the id and the last name, a middle name of one space and a trailing space:
    // the load and the raw column must give them back unchanged, with nothing trimmed.
    const Employee quoted{QStringLiteral("E'07"), QStringLiteral("Sean"),
                          QStringLiteral(" "),    QStringLiteral("O'Brien "),
                          QStringLiteral("FIN"),  QStringLiteral("sean.obrien@example.com")};
    QVERIFY(!store.add(quoted).error.isValid());
    QCOMPARE(*store.load(QStringLiteral("E'07")).value, quoted);
    QCOMPARE(m_db->scalar(QStringLiteral("select last_name from empmast")).toString(),
             QStringLiteral("O'Brien "));
}

void MasterStoresTest::nullNamesAndMailLoadAsEmpty()
{
    // Written straight into empmast, bypassing EmployeeStore, so the NULL columns and the
    // lower-case department reach the table as given.
    QVERIFY(m_db->exec(
        QStringLiteral("insert into empmast (emp_id, first_name, middle_name, last_name, "
                       "dept_code, mailid) values (?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("E003"), QStringLiteral("Lena"), QVariant(), QVariant(),
         QStringLiteral("fin"), QVariant()}));
    const auto loaded = EmployeeStore(m_db->db()).load(QStringLiteral("E003"));
    QVERIFY(loaded.value.has_value());
    QCOMPARE(loaded.value->middleName, QString());
    QCOMPARE(loaded.value->lastName, QString());
    QCOMPARE(loaded.value->mailAddress, QString());
    // The department as the department master spells it.
    QCOMPARE(loaded.value->departmentCode, QStringLiteral("FIN"));
}

void MasterStoresTest::employeeWithoutDepartmentIsNotLoaded()
{
    Employee lost = asha();
    // XYZ is not a seeded department; add still succeeds, but load then finds nothing while
    // reporting ok().
    lost.departmentCode = QStringLiteral("XYZ");
    const EmployeeStore store(m_db->db());
    QVERIFY(!store.add(lost).error.isValid());
    const auto loaded = store.load(QStringLiteral("E001"));
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value.has_value());
}

void MasterStoresTest::updateAndDeleteCountTheRowsTheyChange()
{
    const EmployeeStore store(m_db->db());
    QVERIFY(!store.add(asha()).error.isValid());
    Employee nobody = asha();
    nobody.id = QStringLiteral("E999");
    // Both calls on an unknown id succeed with a count of 0 rather than an error, and E001 stays.
    const auto updated = store.update(nobody);
    QVERIFY(updated.ok());
    QCOMPARE(updated.value, 0);
    const auto removed = store.remove(QStringLiteral("E999"));
    QVERIFY(removed.ok());
    QCOMPARE(removed.value, 0);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from empmast")).toInt(), 1);
}

void MasterStoresTest::departments()
{
    const DepartmentStore store(m_db->db());
    // Refused because FIN already exists, so department codes also clash regardless of case; the
    // empty code is refused as well.
    QVERIFY(store.add(QStringLiteral("fin"), QStringLiteral("Finance again")).error.isValid());
    QVERIFY(store.add(QString(QLatin1String("")), QStringLiteral("Nothing")).error.isValid());
    QVERIFY(!store.add(QStringLiteral("R&D'1"), QStringLiteral("Research")).error.isValid());
    // codes() must give ENG, FIN, R&D'1 in this order, with no row left behind by the two refused
    // adds.
    QCOMPARE(store.codes().value,
             (QStringList{QStringLiteral("ENG"), QStringLiteral("FIN"), QStringLiteral("R&D'1")}));
    QCOMPARE(store.codes().value.size(), 3);
}

void MasterStoresTest::visitorDeskFindsWhatTheMastersAdd()
{
    QVERIFY(!DepartmentStore(m_db->db())
                 .add(QStringLiteral("HR"), QStringLiteral("Human Resources"))
                 .error.isValid());
    QVERIFY(!EmployeeStore(m_db->db())
                 .add({QStringLiteral("E020"), QStringLiteral("Nadia"), QString(QLatin1String("")),
                       QStringLiteral("D'Souza"), QStringLiteral("HR"),
                       QStringLiteral("nadia@example.com")})
                 .error.isValid());
    const VisitStore desk(m_db->db());
    QVERIFY(DepartmentStore(m_db->db()).codes().value.contains(QStringLiteral("HR")));
    // Asked for as hr, the department added as HR still yields its employee.
    QCOMPARE(desk.employeeFirstNames(QStringLiteral("hr")).value,
             QStringList{QStringLiteral("Nadia")});
    // A null middle name here matches the empty middle name stored for Nadia.
    QCOMPARE(desk.employeeLastNames(QStringLiteral("HR"), QStringLiteral("Nadia"), QString()).value,
             QStringList{QStringLiteral("D'Souza")});
    const auto contacts = desk.employeeContacts(QStringLiteral("HR"), QStringLiteral("Nadia"),
                                                QString(), QStringLiteral("D'Souza"));
    QCOMPARE(contacts.value.size(), 1);
    QCOMPARE(contacts.value.constFirst().employeeId, QStringLiteral("E020"));
    // The contact joins the employee's id and mail with the department's name from the department
    // master.
    QCOMPARE(contacts.value.constFirst().departmentName, QStringLiteral("Human Resources"));
    QCOMPARE(contacts.value.constFirst().mailAddress, QStringLiteral("nadia@example.com"));
}

// Guiless main: these tests create no widgets.
QTEST_GUILESS_MAIN(MasterStoresTest)
#include "tst_masterstores.moc"
