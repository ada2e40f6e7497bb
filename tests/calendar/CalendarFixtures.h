#pragma once

#include "support/SeedData.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

#include <tuple>

namespace kest::test {

// One of the hand-written invitations in invitations/, as a calendar program mails it.
inline QByteArray invitation(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("invitations/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing invitation %s", qPrintable(name));
    return file.readAll();
}

// The two employees of Finance who organise the invitations: Anil Rao (E001) and Sunita Iyer
// (E002), with the mail addresses the invitations name.
inline bool seedOrganizers(const TestDatabase &database)
{
    SeedData seed(database);
    seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"));
    for (const auto &[id, first, last, mail] :
         {std::tuple{"E001", "Anil", "Rao", "anil.rao@office.example"},
          std::tuple{"E002", "Sunita", "Iyer", "sunita.iyer@office.example"}})
        seed.row(QStringLiteral("empmast"),
                 {QStringLiteral("emp_id"), QStringLiteral("first_name"),
                  QStringLiteral("last_name"), QStringLiteral("dept_code"),
                  QStringLiteral("mailid")},
                 {QString::fromLatin1(id), QString::fromLatin1(first), QString::fromLatin1(last),
                  QStringLiteral("FIN"), QString::fromLatin1(mail)});
    return database.ok() && seed.ok();
}

} // namespace kest::test
