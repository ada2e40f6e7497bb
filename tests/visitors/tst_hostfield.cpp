// The entry panel's Host field: an employee found by any part of the name, id or department
// as the receptionist types, and the four host lists filled from the one chosen, with keys
// sent to the window as a keyboard sends them.
#include "masters/HostFinder.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/VisitorEntryPanel.h"
#include "visitors/VisitorFixtures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

struct PanelDesk
{
    TestDesk desk;
    VisitorEntryPanel panel{desk.ctx};

    PanelDesk()
    {
        QVERIFY(desk.database.ok() && seedStaff(desk.database));
        panel.prepareAtStartUp();
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }
    template<typename T = QLineEdit>
    T *field(const char *name) const
    {
        return panel.findChild<T *>(QString::fromLatin1(name));
    }
    QStringList items(const char *list) const
    {
        auto *combo = field<QComboBox>(list);
        QStringList all;
        for (int i = 0; i < combo->count(); ++i)
            all << combo->itemText(i);
        return all;
    }
};

} // namespace

class HostFieldTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostsFoundByAnyPart_data();
    void hostsFoundByAnyPart();
    void chosenHostFillsTheFourLists_data();
    void chosenHostFillsTheFourLists();
    void nothingOfferedForWhatMatchesNobody();
};

void HostFieldTest::hostsFoundByAnyPart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered"); // employee ids, in the order offered

    // By first name, last name, id: Anita Rao (E3), Meena Iyer (E5), Ravi Nair (E1, E4),
    // Ravi Shah (E2).
    QTest::newRow("part of a first name")
        << QStringLiteral("rav")
        << QStringList{QStringLiteral("E1"), QStringLiteral("E4"), QStringLiteral("E2")};
    QTest::newRow("last name in capitals")
        << QStringLiteral("SHAH") << QStringList{QStringLiteral("E2")};
    QTest::newRow("middle name") << QStringLiteral("kum")
                                 << QStringList{QStringLiteral("E1"), QStringLiteral("E4")};
    QTest::newRow("id") << QStringLiteral("e3") << QStringList{QStringLiteral("E3")};
    QTest::newRow("department code")
        << QStringLiteral("adm") << QStringList{QStringLiteral("E3"), QStringLiteral("E4")};
    // E5's code is stored as "fin": its department is found all the same.
    QTest::newRow("department name")
        << QStringLiteral("financ")
        << QStringList{QStringLiteral("E5"), QStringLiteral("E1"), QStringLiteral("E2")};
    QTest::newRow("two words, both must be found")
        << QStringLiteral(" ravi   admin ") << QStringList{QStringLiteral("E4")};
    QTest::newRow("nothing matches") << QStringLiteral("zzz") << QStringList();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList();
}

void HostFieldTest::hostsFoundByAnyPart()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    TestDesk desk;
    QVERIFY(desk.database.ok() && seedStaff(desk.database));
    const auto hosts = HostFinder(desk.ctx.db).hosts();
    QVERIFY2(hosts.ok(), qPrintable(hosts.error.text()));
    QStringList ids;
    for (const Host &host : HostFinder::matching(hosts.value, typed, 12))
        ids << host.employee.id;
    QCOMPARE(ids, offered);
}

void HostFieldTest::chosenHostFillsTheFourLists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs"); // arrow keys to the one wanted
    QTest::addColumn<QString>("offeredFirst");
    QTest::addColumn<QStringList>("shown"); // department, first, middle, last, mail, name, id
    QTest::addColumn<QStringList>("firstNames"); // the department's employees' first names

    QTest::newRow("the second of two with the same names")
        << QStringLiteral("nair") << 2 << QStringLiteral("Ravi Kumar Nair (E1, FIN Finance)")
        << QStringList{QStringLiteral("ADM"),
                       QStringLiteral("Ravi"),
                       QStringLiteral("Kumar"),
                       QStringLiteral("Nair"),
                       QStringLiteral("ravi.n@example.com"),
                       QStringLiteral("Administration"),
                       QStringLiteral("E4")}
        << QStringList{QStringLiteral("Anita"), QStringLiteral("Ravi")};
    QTest::newRow("department code stored in small letters")
        << QStringLiteral("meena") << 1 << QStringLiteral("Meena S Iyer (E5, fin Finance)")
        << QStringList{QStringLiteral("FIN"),
                       QStringLiteral("Meena"),
                       QStringLiteral("S"),
                       QStringLiteral("Iyer"),
                       QStringLiteral("meena.iyer@example.com"),
                       QStringLiteral("Finance"),
                       QStringLiteral("E5")}
        << QStringList{QStringLiteral("Meena"), QStringLiteral("Ravi")};
}

void HostFieldTest::chosenHostFillsTheFourLists()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, offeredFirst);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, firstNames);

    PanelDesk d;
    QLineEdit *host = d.field("txtHostFind");
    QVERIFY(host);
    clickInto(host);
    typeKeys(host, typed);
    auto *list = d.panel.findChild<QAbstractItemView *>(QStringLiteral("lstHostFind"));
    if (!list)
        list = qobject_cast<QAbstractItemView *>(QApplication::activePopupWidget());
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->model()->index(0, 0).data().toString(), offeredFirst);
    for (int i = 0; i < downs; ++i)
        pressKey(host, Qt::Key_Down);
    pressEnter(host);

    QCOMPARE(d.field<QComboBox>("txtDeptName")->currentText(), shown.at(0));
    QCOMPARE(d.field<QComboBox>("txtEmpFirst")->currentText(), shown.at(1));
    QCOMPARE(d.field<QComboBox>("txtEmpMiddle")->currentText(), shown.at(2));
    QCOMPARE(d.field<QComboBox>("txtEmpLast")->currentText(), shown.at(3));
    QCOMPARE(d.field("txtEmail")->text(), shown.at(4));
    QCOMPARE(d.field("txtDept")->text(), shown.at(5));
    QCOMPARE(d.field("txtEmpID")->text(), shown.at(6));
    // The lists hold what the cascade gives, so another name of the department can be chosen.
    QCOMPARE(d.items("txtEmpFirst"), firstNames);
    QVERIFY(d.items("txtDeptName").contains(QStringLiteral("ADM")));
    // Gate Pass is the next key.
    QCOMPARE(QApplication::focusWidget(), d.field<QPushButton>("cmdVisitorGatepassEntry"));

    // Refresh empties the Host field with the lists.
    QTest::mouseClick(d.field<QPushButton>("cmdVisitorFormRefresh"), Qt::LeftButton);
    QVERIFY(host->text().isEmpty());
}

void HostFieldTest::nothingOfferedForWhatMatchesNobody()
{
    PanelDesk d;
    QLineEdit *host = d.field("txtHostFind");
    clickInto(host);
    typeKeys(host, QStringLiteral("zzz"));
    QVERIFY(!QApplication::activePopupWidget());
    pressEnter(host);
    QVERIFY(d.field("txtEmpID")->text().isEmpty());
    QVERIFY(d.field<QComboBox>("txtEmpFirst")->currentText().isEmpty());
}

QTEST_MAIN(HostFieldTest)
#include "tst_hostfield.moc"
