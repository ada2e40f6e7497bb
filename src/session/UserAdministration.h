#pragma once

#include "data/Sql.h"
#include "desk/Session.h"
#include "session/UserAccounts.h"

namespace kest {

// Creating desk users, changing their passwords and deleting them: the administrator's work,
// with the checks of the two panels before anything is stored. Nobody else changes anything.
class UserAdministration
{
public:
    // A user name is 4 to 10 characters, a password at least 4.
    static constexpr int kShortestName = 4;
    static constexpr int kLongestName = 10;
    static constexpr int kShortestPassword = 4;

    UserAdministration(UserAccounts &accounts, const Session &session);

    enum class Creation { Created, NotAllowed, BadNameLength, BadPasswordLength, AlreadyExists };
    DbResult<Creation> createUser(const QString &userName, const QString &password) const;

    enum class Change { Changed, NotAllowed, BlankName, BlankPassword, UnknownUser };
    DbResult<Change> changePassword(const QString &userName, const QString &password) const;

    enum class Deletion { Allowed, NotAllowed, Administrator, BlankName, UnknownUser, WrongPassword };
    // Whether `userName` may be deleted by someone who typed `password` (that user's own).
    DbResult<Deletion> checkDeletion(const QString &userName, const QString &password) const;
    // Deletes a user that checkDeletion allowed; false when nobody was deleted.
    DbResult<bool> deleteUser(const QString &userName) const;

private:
    UserAccounts &m_accounts;
    const Session &m_session;
};

} // namespace kest
