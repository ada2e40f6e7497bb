#include "session/UserAdministration.h"

namespace kest {

UserAdministration::UserAdministration(UserAccounts &accounts, const Session &session)
    : m_accounts(accounts)
    , m_session(session)
{
}

DbResult<UserAdministration::Creation> UserAdministration::createUser(const QString &userName,
                                                                     const QString &password) const
{
    using C = Creation;
    if (!m_session.isAdministrator())
        return {C::NotAllowed};
    if (userName.size() < kShortestName || userName.size() > kLongestName)
        return {C::BadNameLength};
    if (password.size() < kShortestPassword)
        return {C::BadPasswordLength};
    const auto created = m_accounts.createUser(userName, password);
    if (!created.ok())
        return {created.error};
    return {created.value == UserAccounts::Creation::AlreadyExists ? C::AlreadyExists : C::Created};
}

DbResult<UserAdministration::Change> UserAdministration::changePassword(const QString &userName,
                                                                       const QString &password) const
{
    if (!m_session.isAdministrator())
        return {Change::NotAllowed};
    if (userName.isEmpty())
        return {Change::BlankName};
    if (password.isEmpty())
        return {Change::BlankPassword};
    const auto changed = m_accounts.changePassword(userName, password);
    if (!changed.ok())
        return {changed.error};
    return {changed.value == UserAccounts::Change::Changed ? Change::Changed : Change::UnknownUser};
}

DbResult<UserAdministration::Deletion> UserAdministration::checkDeletion(const QString &userName,
                                                                        const QString &password) const
{
    using D = Deletion;
    if (!m_session.isAdministrator())
        return {D::NotAllowed};
    if (userName.trimmed().toUpper() == kAdministrator)
        return {D::Administrator};
    if (userName.isEmpty())
        return {D::BlankName};
    const auto check = m_accounts.checkDeletion(userName, password);
    if (!check.ok())
        return {check.error};
    switch (check.value) {
    case UserAccounts::Deletion::Administrator: return {D::Administrator};
    case UserAccounts::Deletion::UnknownUser: return {D::UnknownUser};
    case UserAccounts::Deletion::WrongPassword: return {D::WrongPassword};
    case UserAccounts::Deletion::Allowed: break;
    }
    return {D::Allowed};
}

DbResult<bool> UserAdministration::deleteUser(const QString &userName) const
{
    if (!m_session.isAdministrator())
        return {false};
    return m_accounts.deleteUser(userName);
}

} // namespace kest
