/*
 * Wraps UserAccounts with the panels' checks. Each operation first requires
 * m_session.isAdministrator(), then checks its inputs, and only then calls UserAccounts with the
 * session's user name as the audit author. A refusal comes back as an enum value and a database
 * failure as an error in the same DbResult. Both members are references, so the accounts and the
 * session must outlive this object.
 */
#include "session/UserAdministration.h"

namespace kest {

UserAdministration::UserAdministration(UserAccounts &accounts, const Session &session)
    : m_accounts(accounts)
    , m_session(session)
{
}

DbResult<void, UserAdministration::CreationRefusal> UserAdministration::createUser(
    const QString &userName, const QString &password) const
{
    using R = CreationRefusal;
    if (!m_session.isAdministrator())
        return R::NotAllowed;
    // Untrimmed lengths: "abc" and an 11-character name are both BadNameLength. For the password,
    // only the lower bound is checked here.
    if (userName.size() < kShortestName || userName.size() > kLongestName)
        return R::BadNameLength;
    if (password.size() < UserAccounts::kShortestPassword)
        return R::BadPasswordLength;
    const auto created = m_accounts.createUser(userName, password, m_session.userName);
    if (!created.ok())
        return created.error;
    if (created.value == UserAccounts::Creation::AlreadyExists)
        return R::AlreadyExists;
    return {};
}

DbResult<void, UserAdministration::ChangeRefusal> UserAdministration::changePassword(
    const QString &userName, const QString &password) const
{
    using R = ChangeRefusal;
    if (!m_session.isAdministrator())
        return R::NotAllowed;
    // Only emptiness is checked, so a name or a password made of one blank gets through to
    // UserAccounts.
    if (userName.isEmpty())
        return R::BlankName;
    if (password.isEmpty())
        return R::BlankPassword;
    const auto changed = m_accounts.changePassword(userName, password, m_session.userName);
    if (!changed.ok())
        return changed.error;
    if (changed.value != UserAccounts::Change::Changed)
        return R::UnknownUser;
    return {};
}

DbResult<void, UserAdministration::DeletionRefusal> UserAdministration::checkDeletion(
    const QString &userName, const QString &password) const
{
    using R = DeletionRefusal;
    if (!m_session.isAdministrator())
        return R::NotAllowed;
    // This check comes before the blank-name check and before any database access;
    // UserAccounts::checkDeletion refuses the administrator again.
    if (userName.trimmed().toUpper() == kAdministrator)
        return R::Administrator;
    if (userName.isEmpty())
        return R::BlankName;
    const auto check = m_accounts.checkDeletion(userName, password);
    if (!check.ok())
        return check.error;
    switch (check.value) {
    case UserAccounts::Deletion::Administrator:
        return R::Administrator;
    case UserAccounts::Deletion::UnknownUser:
        return R::UnknownUser;
    case UserAccounts::Deletion::WrongPassword:
        return R::WrongPassword;
    case UserAccounts::Deletion::Allowed:
        break;
    }
    return {};
}

DbResult<bool> UserAdministration::deleteUser(const QString &userName) const
{
    // A non-administrator gets false with no error, the same answer as when nobody was deleted.
    if (!m_session.isAdministrator())
        return false;
    return m_accounts.deleteUser(userName, m_session.userName);
}

} // namespace kest
