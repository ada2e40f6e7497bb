#pragma once

#include "session/PasswordHash.h"
#include "support/TestDatabase.h"

#include <QList>
#include <QString>

namespace kest::test {

// Code units as stored in the old desk database (see the fixtures' README).
inline QString fromCodeUnits(const QList<char16_t> &units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// CHIEF's "chief1234" and DESK's "desk99", scrambled with the usual key.
inline QString legacyChiefPassword()
{
    return fromCodeUnits({0x267F, 0x2624, 0x262A, 0x2624, 0x2624, 0x267F, 0x261B, 0x2608, 0x2671});
}
inline QString legacyDeskPassword()
{
    return fromCodeUnits({0x2678, 0x2629, 0x2630, 0x262A, 0x267B, 0x2677});
}

inline bool insertUser(const TestDatabase &database, const QString &name, const QVariant &password)
{
    return database.exec(QStringLiteral("insert into login (user_name, user_pwd) values (?, ?)"),
                         {name, password});
}

// The two users of the old database, with their scrambled passwords.
inline bool insertLegacyUsers(const TestDatabase &database)
{
    return insertUser(database, QStringLiteral("CHIEF"), legacyChiefPassword())
        && insertUser(database, QStringLiteral("DESK"), legacyDeskPassword());
}

// The stored user_pwd of a user (exact name), or an invalid QVariant when there is no row.
inline QVariant storedPassword(const TestDatabase &database, const QString &name)
{
    return database.scalar(QStringLiteral("select user_pwd from login where user_name = ?"),
                           {name});
}

// Every user_pwd in the table is a hash string (NULL rows aside).
inline QString firstUnhashedPassword(const TestDatabase &database)
{
    const auto rows = database.rows(QStringLiteral("select user_name, user_pwd from login"));
    for (const QStringList &row : rows) {
        if (row.at(1) != QLatin1String("<null>") && !PasswordHash::isHash(row.at(1)))
            return row.at(0);
    }
    return {};
}

} // namespace kest::test
