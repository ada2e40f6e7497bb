#pragma once

#include "data/Values.h"
#include "support/SeedData.h"

#include <QDate>
#include <QTime>

namespace kest::test {

// A few visits, employees and departments for the search. Every visit has its own time in,
// so a result can be told by its times in. The search range used with it is 1 to 3 March 2026.
//
//  in     visitor               company     telephone   employee             date
//  09:01  Rahul S Sharma        Acme        9876543210  E1 (Accounts)        01-03
//  09:02  Rahul S Sharma        Acme        9876543210  e2 (Human Res.)      02-03, still inside
//  09:03  Rahul Verma           Beta        9123456780  E1                   03-03
//  09:04  Priya Nair            Gamma       9000000001  E1                   02-03
//  09:05  D'Souza Pinto         Delta, Ltd  9000000002  E2                   02-03
//  09:06  Rahul S Sharma        Acme        9876543210  E9 (no such employee) 02-03
//  09:07  Rahul S Sharma        Acme        9876543210  E3 (no department)   02-03
//  09:08  Rahul S Sharma        Acme        9876543210  E1                   28-02
//  09:09  Rahul S Sharma        Acme        9876543210  E1                   04-03
//  09:10  Rahul K Kapoor        Omega       9555555555  E2                   03-03
inline bool addVisitFixture(const TestDatabase &db)
{
    SeedData seed(db);
    seed.department(QStringLiteral("ACC"), QStringLiteral("Accounts"))
        .department(QStringLiteral("HR"), QStringLiteral("Human Resources"))
        .employee(QStringLiteral("E1"), QStringLiteral("Anil"), QStringLiteral("Kumar"),
                  QStringLiteral("Mehta"), QStringLiteral("ACC"))
        .employee(QStringLiteral("E2"), QStringLiteral("Sunita"), QStringLiteral(""),
                  QStringLiteral("Rao"), QStringLiteral("hr"))
        .employee(QStringLiteral("E3"), QStringLiteral("Ravi"), QStringLiteral(""),
                  QStringLiteral("Das"), QStringLiteral("XX"));

    const QStringList columns = {QStringLiteral("gatepass_num"), QStringLiteral("first_name"),
                                 QStringLiteral("middle_name"),  QStringLiteral("last_name"),
                                 QStringLiteral("vist_company"), QStringLiteral("contact_no"),
                                 QStringLiteral("address"),      QStringLiteral("emp_id"),
                                 QStringLiteral("purpose"),      QStringLiteral("meeting_date"),
                                 QStringLiteral("timein"),       QStringLiteral("timeout")};
    struct Visit
    {
        int pass;
        const char *first, *middle, *last, *company;
        const char *phone; // stored as the digits typed
        const char *address, *emp, *purpose;
        QDate date;
        int minute; // time in: 09:minute:00
        bool inside; // no time out yet
    };
    const QDate d28(2026, 2, 28), d1(2026, 3, 1), d2(2026, 3, 2), d3(2026, 3, 3), d4(2026, 3, 4);
    const Visit visits[] = {
        {1, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "E1", "Official ", d1, 1,
         false},
        {2, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "e2", "Personal ", d2, 2,
         true},
        {3, "Rahul", "", "Verma", "Beta", "9123456780", "4 Hill Rd", "E1", "Official ", d3, 3,
         false},
        {4, "Priya", "", "Nair", "Gamma", "9000000001", "7 Lake View", "E1", "Interview ", d2, 4,
         false},
        {5, "D'Souza", "", "Pinto", "Delta, Ltd", "9000000002", "Flat \"2\"", "E2", "Official ", d2,
         5, false},
        {6, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "E9", "Official ", d2, 6,
         false},
        {7, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "E3", "Official ", d2, 7,
         false},
        {8, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "E1", "Official ", d28, 8,
         false},
        {9, "Rahul", "S", "Sharma", "Acme", "9876543210", "12 Park St", "E1", "Official ", d4, 9,
         false},
        {10, "Rahul", "K", "Kapoor", "Omega", "9555555555", "1 Bay Rd", "E2", "Official ", d3, 10,
         false},
    };
    // Empty names are stored as the empty text, as the desk stores them, not as NULL.
    const auto text = [](const char *value) {
        const QString read = QString::fromUtf8(value);
        return read.isNull() ? QStringLiteral("") : read;
    };
    for (const Visit &v : visits) {
        const QTime in(9, v.minute, 0);
        seed.row(QStringLiteral("visitor_information"), columns,
                 {v.pass, text(v.first), text(v.middle), text(v.last), text(v.company),
                  text(v.phone), text(v.address), text(v.emp), text(v.purpose), sqlDate(v.date),
                  sqlTime(in), v.inside ? SeedData::null() : sqlTime(in.addSecs(3600))});
    }
    return seed.ok();
}

inline const QDate kRangeFrom(2026, 3, 1);
inline const QDate kRangeTo(2026, 3, 3);

} // namespace kest::test
