#pragma once

#include "data/Sql.h"
#include "session/UserStore.h"

#include <QSqlDatabase>
#include <QString>

namespace kest {

class Transaction;

// What the desk does with its users: checks logins, creates users, changes and deletes them.
// New passwords are always stored as hashes; an old scrambled password is still accepted at
// the login and replaced by a hash there. No clear or scrambled password is ever written.
class UserAccounts
{
public:
    // `scrambleKey`: the key the old scrambled passwords were made with.
    UserAccounts(QSqlDatabase db, QString scrambleKey);

    // A password has at least 4 characters. The User Creation panel's password field takes at
    // most 12; the login's, and every other field that sets a password, at most 25.
    static constexpr int kShortestPassword = 4;
    static constexpr int kLongestCreatedPassword = 12;
    static constexpr int kLongestLoginPassword = 25;

    enum class Login { LoggedIn, UnknownUser, WrongPassword };
    // The name is looked up whatever its case and surrounding blanks; the password is taken
    // exactly as typed.
    DbResult<Login> checkLogin(const QString &userName, const QString &password);

    enum class Creation { Created, AlreadyExists };
    // Stores a new user under the name as typed. A name that differs from a stored one only
    // in letter case or blanks is the same user and is refused.
    // `by`: who is named in the audit entry that each change writes with it.
    DbResult<Creation> createUser(const QString &userName, const QString &password,
                                  const QString &by = QString());

    enum class Change { Changed, UnknownUser };
    DbResult<Change> changePassword(const QString &userName, const QString &password,
                                    const QString &by = QString());

    enum class Setting { Created, Changed };
    // Changes the user's password, or creates the user when there is none of that name.
    DbResult<Setting> setPassword(const QString &userName, const QString &password,
                                  const QString &by = QString());

    enum class Deletion { Allowed, Administrator, UnknownUser, WrongPassword };
    // Whether `userName` may be deleted by someone who typed `password`: only with that
    // user's own password, and never the administrator.
    DbResult<Deletion> checkDeletion(const QString &userName, const QString &password) const;
    // Deletes the user (never the administrator). False when there was nobody to delete.
    DbResult<bool> deleteUser(const QString &userName, const QString &by = QString());

    DbResult<bool> hasUsers() const { return m_store.hasUsers(); }
    DbResult<QStringList> userNames() const { return m_store.userNames(); }

    // Whether a stored user_pwd value is the password typed: a hash is verified by libsodium,
    // an old scrambled value is compared with the scrambled typed text, case and surrounding
    // blanks ignored. NULL never matches.
    bool passwordMatches(const QVariant &stored, const QString &typed) const;

    // What is wrong with a password set at first start or from the command line, or empty.
    // It must be typeable into the login's password field (at most 25 characters, no control
    // characters).
    static QString newPasswordProblem(const QString &password);

private:
    static const QString &standInHash();
    // Begins `tx` (holding the write lock) and looks the user up under it.
    DbResult<std::optional<StoredUser>> lockAndFind(Transaction &tx, const QString &userName) const;

    QSqlDatabase m_db;
    UserStore m_store;
    QString m_scrambleKey;
};

} // namespace kest
