#pragma once

#include "data/Values.h"
#include "support/SeedData.h"

#include <QDate>
#include <QTime>

namespace kest::test {

// A few visits for the reports. Every visit has its own time in (09:<pass>:00) and, unless it
// is still open, left an hour later.
//
//  pass  visitor            company  employee               date   items
//  1     Rahul S Sharma     Acme     E1 Anil Kumar Mehta    01-03  Laptop
//  2     Rahul S Sharma     Acme     e2 Sunita Rao (HR)     02-03  (still inside)
//  3     Priya (NULL) Nair  Gamma    E1                     02-03  Charger, Bag
//  4     Priya (empty) Nair Gamma    E2                     03-03
//  5     Rahul S Sharma     Acme     E9 (no such employee)  02-03
//  6     Rahul S Sharma     Acme     E3 (no department)     02-03
//  7     Rahul S Sharma     Acme     E1                     28-02  Camera
//  8     rahul s SHARMA     Acme     E1                     03-03
inline bool addReportFixture(const TestDatabase &db)
{
    const QVariant null = SeedData::null();
    SeedData seed(db);
    seed.department(QStringLiteral("ACC"), QStringLiteral("Accounts"))
        .department(QStringLiteral("HR"), QStringLiteral("Human Resources"))
        .employee(QStringLiteral("E1"), QStringLiteral("Anil"), QStringLiteral("Kumar"),
                  QStringLiteral("Mehta"), QStringLiteral("ACC"))
        .employee(QStringLiteral("E2"), QStringLiteral("Sunita"), null, QStringLiteral("Rao"),
                  QStringLiteral("hr"))
        .employee(QStringLiteral("E3"), QStringLiteral("Ravi"), QStringLiteral(""),
                  QStringLiteral("Das"), QStringLiteral("XX"));

    const QStringList columns = {QStringLiteral("gatepass_num"), QStringLiteral("first_name"),
                                 QStringLiteral("middle_name"),  QStringLiteral("last_name"),
                                 QStringLiteral("vist_company"), QStringLiteral("emp_id"),
                                 QStringLiteral("meeting_date"), QStringLiteral("timein"),
                                 QStringLiteral("timeout"),      QStringLiteral("item1"),
                                 QStringLiteral("item2"),        QStringLiteral("item3")};
    struct Visit
    {
        int pass;
        const char *first, *middle, *last, *company, *emp;
        QDate date;
        bool inside;
        const char *item1, *item2;
    };
    const QDate d28(2026, 2, 28), d1(2026, 3, 1), d2(2026, 3, 2), d3(2026, 3, 3);
    const Visit visits[] = {
        {1, "Rahul", "S", "Sharma", "Acme", "E1", d1, false, "Laptop", nullptr},
        {2, "Rahul", "S", "Sharma", "Acme", "e2", d2, true, nullptr, nullptr},
        {3, "Priya", nullptr, "Nair", "Gamma", "E1", d2, false, "Charger", "Bag"},
        {4, "Priya", "", "Nair", "Gamma", "E2", d3, false, nullptr, " "},
        {5, "Rahul", "S", "Sharma", "Acme", "E9", d2, false, nullptr, nullptr},
        {6, "Rahul", "S", "Sharma", "Acme", "E3", d2, false, nullptr, nullptr},
        {7, "Rahul", "S", "Sharma", "Acme", "E1", d28, false, "Camera", nullptr},
        {8, "rahul", "s", "SHARMA", "Acme", "E1", d3, false, nullptr, nullptr},
    };
    const auto text = [&](const char *value) {
        return value ? QVariant(QString::fromUtf8(value)) : null;
    };
    for (const Visit &v : visits) {
        const QTime in(9, v.pass, 0);
        seed.row(QStringLiteral("visitor_information"), columns,
                 {v.pass, text(v.first), text(v.middle), text(v.last), text(v.company), text(v.emp),
                  sqlDate(v.date), sqlTime(in), v.inside ? null : sqlTime(in.addSecs(3600)),
                  text(v.item1), text(v.item2), null});
    }
    return seed.ok();
}

inline const QDate kReportFrom(2026, 3, 1);
inline const QDate kReportTo(2026, 3, 3);

} // namespace kest::test
