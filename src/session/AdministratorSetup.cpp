/*
 * Makes sure a database has a desk user before the desk is used. ensure asks UserAccounts whether
 * any user exists: a read failure is reported and gives Failed, and existing users give Ready
 * without asking. Otherwise the ask callback supplies the password; a cancel stores nothing, and a
 * failed store is reported as Failed.
 */
#include "session/AdministratorSetup.h"

#include "desk/Messenger.h"
#include "desk/Session.h"
#include "desk/Titles.h"
#include "session/UserAccounts.h"

namespace kest {

AdministratorSetup::Result AdministratorSetup::ensure(UserAccounts &accounts, Messenger &messenger,
                                                      const AskPassword &ask)
{
    const auto existing = accounts.hasUsers();
    if (!existing.ok()) {
        messenger.message(tr("The desk users cannot be read: %1").arg(existing.error.text()),
                          titleApp(), MessageIcon::Critical);
        return Result::Failed;
    }
    if (existing.value)
        return Result::Ready;

    // Asked only when no user exists, so a database that already has users never shows the dialog.
    const std::optional<QString> password = ask();
    if (!password)
        return Result::Cancelled;
    const auto created = accounts.createUser(kAdministrator, *password, kAdministrator);
    if (!created.ok()) {
        messenger.message(tr("The administrator %1 could not be stored: %2")
                              .arg(kAdministrator, created.error.text()),
                          titleApp(), MessageIcon::Critical);
        return Result::Failed;
    }
    // AlreadyExists: another desk of a shared database was first; its password holds.
    return Result::Ready;
}

} // namespace kest
