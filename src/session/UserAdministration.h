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
    // A user name is 4 to 10 characters; a password at least UserAccounts::kShortestPassword.
    static constexpr int kShortestName = 4;
    static constexpr int kLongestName = 10;

    UserAdministration(UserAccounts &accounts, const Session &session);

    // Each answer is done, refused by a check (which one), or a database failure (DbResult).
    enum class CreationRefusal { NotAllowed, BadNameLength, BadPasswordLength, AlreadyExists };
    DbResult<void, CreationRefusal> createUser(const QString &userName,
                                               const QString &password) const;

    enum class ChangeRefusal { NotAllowed, BlankName, BlankPassword, UnknownUser };
    DbResult<void, ChangeRefusal> changePassword(const QString &userName,
                                                 const QString &password) const;

    enum class DeletionRefusal { NotAllowed, Administrator, BlankName, UnknownUser, WrongPassword };
    // Whether `userName` may be deleted by someone who typed `password` (that user's own): done
    // when it may.
    DbResult<void, DeletionRefusal> checkDeletion(const QString &userName,
                                                  const QString &password) const;
    // Deletes a user that checkDeletion allowed; false when nobody was deleted.
    DbResult<bool> deleteUser(const QString &userName) const;

private:
    UserAccounts &m_accounts;
    const Session &m_session;
};

} // namespace kest
