#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kest {

// One row of table login, as stored.
struct StoredUser
{
    QString userName; // exactly as stored
    QVariant password; // user_pwd: a hash string, an old scrambled value, or NULL
};

// The desk users (table login). Every statement on that table lives here.
class UserStore
{
public:
    explicit UserStore(QSqlDatabase db);

    // Every user name, in the order stored.
    DbResult<QStringList> userNames() const;

    // Whether the table holds any user at all.
    DbResult<bool> hasUsers() const;

    // The user of that name, whatever its letter case and surrounding blanks (on either side).
    DbResult<std::optional<StoredUser>> find(const QString &userName) const;

    // Adds a user; the name is stored as given.
    DbStatus insert(const QString &userName, const QString &password);

    // Sets the password of the row whose name is exactly `storedName`. Returns the rows changed.
    DbResult<int> setPassword(const QString &storedName, const QString &password);

    // Like setPassword, but only while the row still holds `oldPassword`, so a password
    // changed meanwhile at another desk is not overwritten.
    DbResult<int> replacePassword(const QString &storedName, const QString &oldPassword,
                                  const QString &password);

    // Deletes the row whose name is exactly `storedName`. Returns the rows deleted.
    DbResult<int> remove(const QString &storedName);

private:
    QSqlDatabase m_db;
};

} // namespace kest
