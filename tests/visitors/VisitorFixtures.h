/*
 * Helpers for the visitor tests. seedStaff inserts two departments and five employees. sampleVisit
 * and validVisitForm build inputs that fit those rows. storedVisits and storedItems read the gate
 * pass and item tables back for comparison. Reads go straight through QSqlQuery or
 * TestDatabase::rows, with columns converted by textFromSql, dateFromSql and timeFromSql.
 * validVisitForm names employee E1 with the email and department seedStaff stores, so a test that
 * uses it seeds the staff first.
 */
#pragma once

// Shared by the visitor desk's tests: departments and employees to visit, and the stored
// visits and items read back with their real types.
#include "data/Values.h"
#include "support/TestDatabase.h"
#include "visitors/GatePassChecks.h"
#include "visitors/VisitStore.h"

#include <QSqlQuery>
#include <QtTest>

namespace kest::test {

// The number, telephone and item quantity stay QVariants so a test can check the stored type or a
// NULL. timedOut records separately whether timeout was NULL.
struct StoredVisit
{
    QVariant number;
    QString firstName, middleName, lastName, address, company;
    QVariant telephone;
    QString employeeId, purpose;
    QDate meetingDate;
    QTime timeIn;
    bool timedOut = false;
    QTime timeOut;
    QString item1, item2, item3;
    QVariant itemQuantity;
};

inline QList<StoredVisit> storedVisits(const TestDatabase &database)
{
    QList<StoredVisit> all;
    QSqlQuery query(database.db());
    // The columns are read back below by position, value(0) to value(15), so a column added in the
    // middle would shift every later index.
    if (!query.exec(QStringLiteral(
            "select gatepass_num, first_name, middle_name, last_name, address, vist_company, "
            "contact_no, emp_id, purpose, meeting_date, timein, timeout, item1, item2, item3, "
            "itemquantity from visitor_information order by gatepass_num"))) {
        qWarning() << query.lastError().text();
        // A failed select gives an empty list after the warning, which a test then sees as no
        // passes stored.
        return all;
    }
    while (query.next()) {
        StoredVisit v;
        v.number = query.value(0);
        v.firstName = textFromSql(query.value(1));
        v.middleName = textFromSql(query.value(2));
        v.lastName = textFromSql(query.value(3));
        v.address = textFromSql(query.value(4));
        v.company = textFromSql(query.value(5));
        v.telephone = query.value(6);
        v.employeeId = textFromSql(query.value(7));
        v.purpose = textFromSql(query.value(8));
        v.meetingDate = dateFromSql(query.value(9));
        v.timeIn = timeFromSql(query.value(10));
        // Taken from the column's NULL-ness itself, so it does not depend on what timeFromSql
        // returns for a NULL.
        v.timedOut = !query.value(11).isNull();
        v.timeOut = timeFromSql(query.value(11));
        v.item1 = textFromSql(query.value(12));
        v.item2 = textFromSql(query.value(13));
        v.item3 = textFromSql(query.value(14));
        v.itemQuantity = query.value(15);
        all.append(v);
    }
    return all;
}

// "serial/description" for each item row of a pass, in the order stored.
inline QStringList storedItems(const TestDatabase &database, qint64 number)
{
    QStringList all;
    // Columns come in the order item1, item1SrNo, totNoItem, and rows() reads NULL as "<null>", so
    // a row ('Laptop', NULL, '1') joins to "Laptop/<null>/1".
    const auto rows = database.rows(
        QStringLiteral("select item1, item1SrNo, totNoItem from itemdetail where gatepass_no = ?"),
        {number});
    for (const QStringList &row : rows)
        all << row.join(QLatin1Char('/'));
    return all;
}

// Two departments and the employees to be met. Ravi Kumar Nair works in both departments
// (two people of the same names); Anita Rao has no middle name stored, Ravi Shah an empty one.
inline bool seedStaff(const TestDatabase &database)
{
    const QString dept =
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    // Six columns, so each employee below binds six values in this order, the last being the mail
    // address.
    const QString emp = QStringLiteral(
        "insert into empmast (emp_id, first_name, middle_name, last_name, dept_code, mailid) "
        "values (?, ?, ?, ?, ?, ?)");
    // The && chain stops at the first insert that fails and returns false, leaving the rows before
    // it in place. E2's middle name is an empty string while E3's is QVariant(), bound as NULL.
    // E5's department code is lowercase "fin", while the department row is "FIN".
    return database.exec(dept, {QStringLiteral("FIN"), QStringLiteral("Finance")})
        && database.exec(dept, {QStringLiteral("ADM"), QStringLiteral("Administration")})
        && database.exec(emp,
                         {QStringLiteral("E1"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                          QStringLiteral("Nair"), QStringLiteral("FIN"),
                          QStringLiteral("ravi.nair@example.com")})
        && database.exec(emp,
                         {QStringLiteral("E2"), QStringLiteral("Ravi"), QString(QLatin1String("")),
                          QStringLiteral("Shah"), QStringLiteral("FIN"),
                          QStringLiteral("ravi.shah@example.com")})
        && database.exec(emp,
                         {QStringLiteral("E3"), QStringLiteral("Anita"), QVariant(),
                          QStringLiteral("Rao"), QStringLiteral("ADM"),
                          QStringLiteral("anita.rao@example.com")})
        && database.exec(emp,
                         {QStringLiteral("E4"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                          QStringLiteral("Nair"), QStringLiteral("ADM"),
                          QStringLiteral("ravi.n@example.com")})
        && database.exec(emp,
                         {QStringLiteral("E5"), QStringLiteral("Meena"), QStringLiteral("S"),
                          QStringLiteral("Iyer"), QStringLiteral("fin"),
                          QStringLiteral("meena.iyer@example.com")});
}

// A visit as "Gate Pass" would store it.
inline VisitEntry sampleVisit(const QString &firstName = QStringLiteral("Priya"))
{
    VisitEntry visit;
    visit.firstName = firstName;
    // Set as an empty string, not a null QString.
    visit.middleName = QString(QLatin1String(""));
    visit.lastName = QStringLiteral("Menon");
    visit.address = QStringLiteral("12 Lake Road, Kochi");
    visit.company = QStringLiteral("Sunrise Traders");
    visit.telephone = QStringLiteral("04842345678");
    visit.employeeId = QStringLiteral("E1");
    visit.purpose = QStringLiteral("Official");
    // Date and time match the test desk's clock, 2 March 2026 09:15:00.
    visit.meetingDate = QDate(2026, 3, 2);
    visit.timeIn = QTime(9, 15, 0);
    return visit;
}

// An entry that passes every check of "Gate Pass": Priya Menon of Sunrise Traders to see
// Ravi Kumar Nair of Finance (employee E1).
inline VisitForm validVisitForm()
{
    VisitForm form;
    form.firstName = QStringLiteral("Priya");
    form.lastName = QStringLiteral("Menon");
    form.company = QStringLiteral("Sunrise Traders");
    form.telephone = QStringLiteral("04842345678");
    form.address = QStringLiteral("12 Lake Road, Kochi");
    // The host fields below match employee E1 as seedStaff stores it, down to the email and the
    // department name.
    form.cardNumber = QStringLiteral("0001");
    form.purpose = QStringLiteral("Official");
    form.employeeFirstName = QStringLiteral("Ravi");
    form.employeeMiddleName = QStringLiteral("Kumar");
    form.employeeLastName = QStringLiteral("Nair");
    form.email = QStringLiteral("ravi.nair@example.com");
    form.departmentName = QStringLiteral("Finance");
    form.employeeId = QStringLiteral("E1");
    return form;
}

} // namespace kest::test
