// The employee and department panels driven through their fields and buttons.
#include "masters/DepartmentPanel.h"
#include "masters/EmployeePanel.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class MasterPanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addAnEmployeeThroughThePanel();
    void addRefused_data();
    void addRefused();
    void leavingTheIdLoadsTheEmployee_data();
    void leavingTheIdLoadsTheEmployee();
    void updateReportsAfterCommitOrSaysNobodyHasTheId_data();
    void updateReportsAfterCommitOrSaysNobodyHasTheId();
    void editingTheMailNeverChoosesADepartment();
    void everyFieldIsEmptyAfter_data();
    void everyFieldIsEmptyAfter();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void employeeEnterMoves();
    void departmentFieldRules();
    void addDepartment_data();
    void addDepartment();

private:
    // Finds a widget by its object name. qFatal stops the whole run when a name is missing,
    // because every later step would act on nothing.
    template<typename T>
    T *field(QWidget *panel, const char *name)
    {
        auto *widget = panel->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no field %s", name);
        return widget;
    }
    // Needed before typing keys or checking focus, since key events go to the active window. Tests
    // that only call setText and the panel's slots skip it.
    void showAndActivate(QWidget *panel);
    void click(QWidget *panel, const char *button);
    int count(const QString &table) const
    {
        return m_desk->database.scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    // The panels are built on m_desk->ctx, so cleanup resets them before the desk.
    std::unique_ptr<TestDesk> m_desk;
    std::unique_ptr<EmployeePanel> m_employees;
    std::unique_ptr<DepartmentPanel> m_departments;
};

void MasterPanelsTest::init()
{
    m_desk = std::make_unique<TestDesk>();
    QVERIFY2(m_desk->database.ok(), qPrintable(m_desk->database.error()));
    // A bound insert, reused for the two seeded departments.
    const QString dept =
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    KEST_VERIFY_SQL(m_desk->database, dept, {QStringLiteral("FIN"), QStringLiteral("Finance")});
    KEST_VERIFY_SQL(m_desk->database, dept,
                    {QStringLiteral("ADM"), QStringLiteral("Administration")});
    // E003 is seeded with a NULL mail (an empty QVariant), which the rows helper later reads back
    // as "<null>".
    KEST_VERIFY_SQL(
        m_desk->database,
        QStringLiteral("insert into empmast (emp_id, first_name, middle_name, last_name, "
                       "dept_code, mailid) values (?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("E003"), QStringLiteral("Lena"), QStringLiteral("M"),
         QStringLiteral("Ortiz"), QStringLiteral("ADM"), QVariant()});
    // The panels are built after seeding, on the same context as the database the tests query.
    m_employees = std::make_unique<EmployeePanel>(m_desk->ctx);
    m_departments = std::make_unique<DepartmentPanel>(m_desk->ctx);
}

void MasterPanelsTest::cleanup()
{
    m_employees.reset();
    m_departments.reset();
    m_desk.reset();
}

void MasterPanelsTest::showAndActivate(QWidget *panel)
{
    panel->show();
    // Setting the window active and then waiting for it makes sure the key presses from typeKeys
    // reach this panel.
    QApplication::setActiveWindow(panel);
    QVERIFY(QTest::qWaitForWindowActive(panel));
}

void MasterPanelsTest::click(QWidget *panel, const char *button)
{
    QTest::mouseClick(field<QPushButton>(panel, button), Qt::LeftButton);
}

void MasterPanelsTest::addAnEmployeeThroughThePanel()
{
    EmployeePanel *panel = m_employees.get();
    showAndActivate(panel);
    // Opening puts the focus in the Emp ID field, which the next line checks.
    panel->open();
    QVERIFY(field<QLineEdit>(panel, "txtEmp_Id")->hasFocus());
    typeKeys(panel, QStringLiteral("E001"));
    // Leaving an id that no row holds keeps the typing and moves on to the first name.
    pressTab(panel); // no such employee yet
    typeKeys(panel, QStringLiteral("Asha"));
    pressTab(panel);
    typeKeys(panel, QStringLiteral("K"));
    pressTab(panel);
    typeKeys(panel, QStringLiteral("Rao"));
    pressTab(panel);
    QCOMPARE(QApplication::focusWidget(), field<QLineEdit>(panel, "txtEmpMail_Id"));
    typeKeys(panel, QStringLiteral("asha.rao@example.com"));
    auto *departments = field<QComboBox>(panel, "cmbDept_code");
    // The department list stays empty until the mail field is left.
    QCOMPARE(departments->count(), 0);
    pressTab(panel); // leaving the mail fills the list, and chooses nothing from it
    QCOMPARE(QApplication::focusWidget(), departments);
    QCOMPARE(departments->count(), 2);
    QCOMPARE(departments->currentText(), QString());
    // The department is typed into the combo's edit text, not chosen from the list.
    typeKeys(panel, QStringLiteral("FIN"));
    click(panel, "cmdEmployeeAdd");

    QCOMPARE(m_desk->messenger.texts(),
             QStringList{QStringLiteral("Employee Information Inserted Successfully")});
    // The title ends with a blank and is compared exactly. Mail refusals use the same title, while
    // "Fill the valid entry" comes with "KEST", as addRefused shows.
    QCOMPARE(m_desk->messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
    QCOMPARE(m_desk->messenger.last().icon, MessageIcon::Information);
    QCOMPARE(m_desk->database.rows(
                 QStringLiteral("select emp_id, first_name, middle_name, last_name, "
                                "dept_code, mailid from empmast where emp_id = 'E001'")),
             (QList<QStringList>{{QStringLiteral("E001"), QStringLiteral("Asha"),
                                  QStringLiteral("K"), QStringLiteral("Rao"), QStringLiteral("FIN"),
                                  QStringLiteral("asha.rao@example.com")}}));
    // After a successful add the fields are emptied and the department list is cleared again.
    QCOMPARE(field<QLineEdit>(panel, "txtEmp_Id")->text(), QString());
    QCOMPARE(field<QLineEdit>(panel, "txtEmpMail_Id")->text(), QString());
    QCOMPARE(departments->count(), 0);
}

void MasterPanelsTest::addRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // An empty or malformed mail gets the mail message. A duplicate id in other case ("e003"
    // against E003), or an empty id, gets the entry message.
    QTest::newRow("empty mail address")
        << QStringLiteral("E010") << QString() << QStringLiteral("Enter the Correct Mail ID!")
        << QStringLiteral("KEST Ver 1.1 ");
    QTest::newRow("invalid mail address")
        << QStringLiteral("E010") << QStringLiteral("asha@example")
        << QStringLiteral("Enter the Correct Mail ID!") << QStringLiteral("KEST Ver 1.1 ");
    QTest::newRow("id already stored")
        << QStringLiteral("e003") << QStringLiteral("lena@example.com")
        << QStringLiteral("Fill the valid entry") << QStringLiteral("KEST");
    QTest::newRow("empty id") << QString() << QStringLiteral("lena@example.com")
                              << QStringLiteral("Fill the valid entry") << QStringLiteral("KEST");
}

void MasterPanelsTest::addRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, mail);
    QFETCH(QString, message);
    QFETCH(QString, title);
    EmployeePanel *panel = m_employees.get();
    // No key events are sent, so the panel is neither shown nor activated, and add() is called
    // directly.
    panel->open();
    field<QLineEdit>(panel, "txtEmp_Id")->setText(id);
    field<QLineEdit>(panel, "txtEmpFirst_Name")->setText(QStringLiteral("Typed"));
    field<QLineEdit>(panel, "txtEmpMail_Id")->setText(mail);
    field<QComboBox>(panel, "cmbDept_code")->setEditText(QStringLiteral("FIN"));
    panel->add();
    QCOMPARE(m_desk->messenger.texts(), QStringList{message});
    QCOMPARE(m_desk->messenger.last().title, title);
    // Only the seeded E003 remains, whatever the refusal.
    QCOMPARE(count(QStringLiteral("empmast")), 1);
    // The operator's typing is kept for correction.
    QCOMPARE(field<QLineEdit>(panel, "txtEmp_Id")->text(), id);
    QCOMPARE(field<QLineEdit>(panel, "txtEmpFirst_Name")->text(), QStringLiteral("Typed"));
    QCOMPARE(field<QLineEdit>(panel, "txtEmpMail_Id")->text(), mail);
}

void MasterPanelsTest::leavingTheIdLoadsTheEmployee_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected"); // first, middle, last, mail, department
    // A stored employee replaces every typed field, including the mail, which becomes empty
    // because E003's mail is NULL.
    QTest::newRow("stored employee overwrites what was typed")
        << QStringLiteral("e003")
        << QStringList{QStringLiteral("Lena"), QStringLiteral("M"), QStringLiteral("Ortiz"),
                       QString(), QStringLiteral("ADM")};
    // An unknown id leaves all five typed values as they were and shows no message.
    QTest::newRow("unknown id changes nothing")
        << QStringLiteral("E404")
        << QStringList{QStringLiteral("Typed"), QStringLiteral("T"), QStringLiteral("Name"),
                       QStringLiteral("typed@example.com"), QStringLiteral("FIN")};
}

void MasterPanelsTest::leavingTheIdLoadsTheEmployee()
{
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    EmployeePanel *panel = m_employees.get();
    showAndActivate(panel);
    panel->open();
    field<QLineEdit>(panel, "txtEmpFirst_Name")->setText(QStringLiteral("Typed"));
    field<QLineEdit>(panel, "txtEmpMiddle_Name")->setText(QStringLiteral("T"));
    field<QLineEdit>(panel, "txtEmpLast_Name")->setText(QStringLiteral("Name"));
    field<QLineEdit>(panel, "txtEmpMail_Id")->setText(QStringLiteral("typed@example.com"));
    field<QComboBox>(panel, "cmbDept_code")->setEditText(QStringLiteral("FIN"));
    // setText on the other fields does not move the focus, so the keys typed next go into the Emp
    // ID field.
    QCOMPARE(QApplication::focusWidget(), field<QLineEdit>(panel, "txtEmp_Id"));
    typeKeys(panel, id);
    pressTab(panel);
    const QStringList shown{field<QLineEdit>(panel, "txtEmpFirst_Name")->text(),
                            field<QLineEdit>(panel, "txtEmpMiddle_Name")->text(),
                            field<QLineEdit>(panel, "txtEmpLast_Name")->text(),
                            field<QLineEdit>(panel, "txtEmpMail_Id")->text(),
                            field<QComboBox>(panel, "cmbDept_code")->currentText()};
    QCOMPARE(shown, expected);
    QVERIFY(m_desk->messenger.shown.isEmpty());
}

void MasterPanelsTest::updateReportsAfterCommitOrSaysNobodyHasTheId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("emptied");
    const QString mail = QStringLiteral("lena.ortiz@example.com");
    QTest::newRow("stored employee")
        << QStringLiteral("E003") << mail << QStringLiteral("Record Updated Successfully!") << true;
    QTest::newRow("id in other letter case")
        << QStringLiteral("e003") << mail << QStringLiteral("Record Updated Successfully!") << true;
    QTest::newRow("no such employee")
        << QStringLiteral("E404") << mail << QStringLiteral("No employee has the Emp ID \"E404\".")
        << false;
    // The mail address is checked on update as on add.
    QTest::newRow("mail address not valid")
        << QStringLiteral("E003") << QString() << QStringLiteral("Enter the Correct Mail ID!")
        << false;
}

void MasterPanelsTest::updateReportsAfterCommitOrSaysNobodyHasTheId()
{
    QFETCH(QString, id);
    QFETCH(QString, mail);
    QFETCH(QString, message);
    QFETCH(bool, emptied);
    EmployeePanel *panel = m_employees.get();
    panel->open();
    field<QLineEdit>(panel, "txtEmp_Id")->setText(id);
    field<QLineEdit>(panel, "txtEmpFirst_Name")->setText(QStringLiteral("Lena"));
    field<QLineEdit>(panel, "txtEmpLast_Name")->setText(QStringLiteral("Ortiz-Diaz"));
    field<QLineEdit>(panel, "txtEmpMail_Id")->setText(mail);
    field<QComboBox>(panel, "cmbDept_code")->setEditText(QStringLiteral("FIN"));
    panel->update();
    QCOMPARE(m_desk->messenger.texts(), QStringList{message});
    // The fields are emptied only after an update is stored. On a refusal the typing stays for
    // correction.
    QCOMPARE(field<QLineEdit>(panel, "txtEmp_Id")->text().isEmpty(), emptied);
    // There is only one employee row, so this reads E003's last name. It changes only when the
    // update is stored.
    QCOMPARE(m_desk->database.scalar(QStringLiteral("select last_name from empmast")).toString(),
             emptied ? QStringLiteral("Ortiz-Diaz") : QStringLiteral("Ortiz"));
    if (emptied) {
        // Every field is empty after the update.
        for (const char *name : {"txtEmp_Id", "txtEmpFirst_Name", "txtEmpMiddle_Name",
                                 "txtEmpLast_Name", "txtEmpMail_Id"})
            QVERIFY2(field<QLineEdit>(panel, name)->text().isEmpty(), name);
        QCOMPARE(field<QComboBox>(panel, "cmbDept_code")->currentText(), QString());
    }
}

void MasterPanelsTest::editingTheMailNeverChoosesADepartment()
{
    EmployeePanel *panel = m_employees.get();
    showAndActivate(panel);
    panel->open();
    typeKeys(panel, QStringLiteral("E003"));
    pressTab(panel); // Lena Ortiz of ADM is loaded
    auto *departments = field<QComboBox>(panel, "cmbDept_code");
    QCOMPARE(departments->currentText(), QStringLiteral("ADM"));
    // Moving into the mail field by click, rather than by tab, avoids leaving the id field again.
    clickInto(field<QLineEdit>(panel, "txtEmpMail_Id"));
    typeKeys(panel, QStringLiteral("lena@example.com"));
    pressTab(panel);
    // The list is offered again, with no department chosen: FIN, first in it, is not taken.
    QCOMPARE(departments->count(), 2);
    QCOMPARE(departments->currentText(), QString());
    click(panel, "cmdEmployeeUpdate");
    // Without a department the update is refused, and the row keeps ADM and its NULL mail.
    QCOMPARE(m_desk->messenger.texts(), QStringList{QStringLiteral("Fill the valid entry")});
    QCOMPARE(m_desk->database.rows(QStringLiteral("select dept_code, mailid from empmast")),
             (QList<QStringList>{{QStringLiteral("ADM"), QStringLiteral("<null>")}}));

    // The department chosen again, the Update is stored.
    m_desk->messenger.clear();
    clickInto(departments);
    typeKeys(panel, QStringLiteral("ADM"));
    click(panel, "cmdEmployeeUpdate");
    QCOMPARE(m_desk->messenger.texts(),
             QStringList{QStringLiteral("Record Updated Successfully!")});
    QCOMPARE(m_desk->database.rows(QStringLiteral("select dept_code, mailid from empmast")),
             (QList<QStringList>{{QStringLiteral("ADM"), QStringLiteral("lena@example.com")}}));
}

void MasterPanelsTest::everyFieldIsEmptyAfter_data()
{
    QTest::addColumn<QString>("button");
    // The buttons are named by their object names. "Command1" is the Refresh button.
    QTest::newRow("Add") << QStringLiteral("cmdEmployeeAdd");
    QTest::newRow("Refresh") << QStringLiteral("Command1");
    QTest::newRow("Exit") << QStringLiteral("cmdEmployeeExit");
}

void MasterPanelsTest::everyFieldIsEmptyAfter()
{
    QFETCH(QString, button);
    EmployeePanel *panel = m_employees.get();
    panel->open();
    field<QLineEdit>(panel, "txtEmp_Id")->setText(QStringLiteral("E010"));
    field<QLineEdit>(panel, "txtEmpFirst_Name")->setText(QStringLiteral("Ravi"));
    field<QLineEdit>(panel, "txtEmpMiddle_Name")->setText(QStringLiteral("K"));
    field<QLineEdit>(panel, "txtEmpLast_Name")->setText(QStringLiteral("Nair"));
    field<QLineEdit>(panel, "txtEmpMail_Id")->setText(QStringLiteral("ravi@example.com"));
    field<QComboBox>(panel, "cmbDept_code")->setEditText(QStringLiteral("FIN"));
    // qPrintable's pointer lives until the end of the full expression, which is long enough for
    // click to look up the button.
    click(panel, qPrintable(button));
    for (const char *name :
         {"txtEmp_Id", "txtEmpFirst_Name", "txtEmpMiddle_Name", "txtEmpLast_Name", "txtEmpMail_Id"})
        QVERIFY2(field<QLineEdit>(panel, name)->text().isEmpty(), name);
    QCOMPARE(field<QComboBox>(panel, "cmbDept_code")->currentText(), QString());
}

void MasterPanelsTest::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("left");
    const QString question = QStringLiteral("Are you sure you want to delete Employee details ?");
    QTest::newRow("yes") << QStringLiteral("E003") << true
                         << QStringList{question, QStringLiteral("! Employee Details Deleted !")}
                         << 0;
    QTest::newRow("no") << QStringLiteral("E003") << false << QStringList{question} << 1;
    QTest::newRow("yes, but nobody has the id")
        << QStringLiteral("E404") << true
        << QStringList{question, QStringLiteral("No employee has the Emp ID \"E404\".")} << 1;
}

void MasterPanelsTest::deleteAsksFirst()
{
    QFETCH(QString, id);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(int, left);
    // A visit tied to E003, so the test can show that removing the employee leaves visits in
    // place.
    KEST_VERIFY_SQL(
        m_desk->database,
        QStringLiteral("insert into visitor_information (gatepass_num, emp_id) values (?, ?)"),
        {1, QStringLiteral("E003")});
    EmployeePanel *panel = m_employees.get();
    panel->open();
    field<QLineEdit>(panel, "txtEmp_Id")->setText(id);
    // One queued answer, for the delete question that comes first.
    m_desk->messenger.answers = {answer};
    panel->remove();
    QCOMPARE(m_desk->messenger.texts(), messages);
    // The first message shown, in every row, is the question, so nothing is deleted without
    // asking.
    QVERIFY(m_desk->messenger.shown.constFirst().question);
    QCOMPARE(count(QStringLiteral("empmast")), left);
    QCOMPARE(count(QStringLiteral("visitor_information")), 1); // visits keep their employee id
    QCOMPARE(field<QLineEdit>(panel, "txtEmp_Id")->text(), QString()); // emptied either way
}

void MasterPanelsTest::employeeEnterMoves()
{
    EmployeePanel *panel = m_employees.get();
    showAndActivate(panel);
    panel->open();
    // Each pair is the field where Enter is pressed and the field expected to have focus
    // afterwards.
    const QList<std::pair<const char *, const char *>> moves = {
        {"txtEmp_Id", "txtEmpFirst_Name"},
        {"txtEmpFirst_Name", "txtEmpMiddle_Name"},
        {"txtEmpMiddle_Name", "txtEmpLast_Name"},
        {"txtEmpLast_Name", "txtEmpLast_Name"}, // no move: the operator tabs on
        {"txtEmpMail_Id", "cmbDept_code"},
    };
    for (const auto &[from, to] : moves) {
        // The widget is looked up as a QWidget, because the list mixes line edits with the
        // department combo.
        QWidget *start = field<QWidget>(panel, from);
        clickInto(start);
        pressEnter(panel);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(to));
    }
}

void MasterPanelsTest::departmentFieldRules()
{
    DepartmentPanel *panel = m_departments.get();
    showAndActivate(panel);
    panel->open();
    auto *code = field<QLineEdit>(panel, "txtdept_code");
    auto *name = field<QLineEdit>(panel, "txtDept_Name");
    // The panel opens ready for typing, also when the focus was elsewhere.
    clickInto(name);
    panel->open();
    QVERIFY(code->hasFocus());
    // More than 15 characters are typed, and punctuation and blanks are accepted in the code.
    typeKeys(panel, QStringLiteral("HR-01 & Admin's extra"));
    QCOMPARE(code->text(), QStringLiteral("HR-01 & Admin's")); // 15 characters, any key
    // The press and the release are sent separately. The focus has already moved to the name field
    // after the press alone.
    keyDown(panel, Qt::Key_Return);
    QVERIFY(name->hasFocus());
    keyUp(panel, Qt::Key_Return);
    typeKeys(panel, QStringLiteral("Human Resources 2"));
    QCOMPARE(name->text(),
             QStringLiteral("HumanResources")); // letters only: blank and digit swallowed
    name->clear();
    // 29 letters are typed, but only the first 25 are kept.
    typeKeys(panel, QStringLiteral("abcdefghijklmnopqrstuvwxyzABC"));
    QCOMPARE(name->text().size(), 25);
}

void MasterPanelsTest::addDepartment_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    QTest::newRow("new code") << QStringLiteral("HR")
                              << QStringLiteral("Department Information Inserted Successfully")
                              << true;
    // "fin" matches the seeded FIN regardless of case and is refused like an empty code.
    QTest::newRow("code already stored")
        << QStringLiteral("fin") << QStringLiteral("Fill the valid entry") << false;
    QTest::newRow("empty code") << QString() << QStringLiteral("Fill the valid entry") << false;
}

void MasterPanelsTest::addDepartment()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    DepartmentPanel *panel = m_departments.get();
    showAndActivate(panel);
    panel->open();
    field<QLineEdit>(panel, "txtdept_code")->setText(code);
    field<QLineEdit>(panel, "txtDept_Name")->setText(QStringLiteral("HumanResources"));
    click(panel, "cmdDepartmentAdd");
    QCOMPARE(m_desk->messenger.texts(), QStringList{message});
    QCOMPARE(m_desk->messenger.last().title, QStringLiteral("KEST"));
    QCOMPARE(m_desk->messenger.last().icon, MessageIcon::Information);
    // Two departments are seeded in init, so a stored add makes three.
    QCOMPARE(count(QStringLiteral("dept_mast")), stored ? 3 : 2);
    // A refused code stays for correction. After a stored add both fields are empty, and the focus
    // is left on the Add button.
    QCOMPARE(field<QLineEdit>(panel, "txtdept_code")->text(), stored ? QString() : code);
    QCOMPARE(field<QLineEdit>(panel, "txtDept_Name")->text().isEmpty(), stored);
    if (stored)
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdDepartmentAdd"));
}

// QTEST_MAIN creates a QApplication, which the widget panels need.
QTEST_MAIN(MasterPanelsTest)
#include "tst_masterpanels.moc"
