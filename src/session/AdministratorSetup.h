#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>

namespace kest {

class Messenger;
class UserAccounts;

// The first start of a database without users: there is no built-in password, so the
// administrator's password is asked for before the desk can be used.
class AdministratorSetup
{
    Q_DECLARE_TR_FUNCTIONS(AdministratorSetup)
public:
    enum class Result { Ready, Cancelled, Failed };
    // Asks for the administrator's password; no value means the user cancelled.
    using AskPassword = std::function<std::optional<QString>()>;

    // Ready when users exist or the administrator has just been stored; Cancelled stores
    // nothing; Failed has been reported in a message box.
    static Result ensure(UserAccounts &accounts, Messenger &messenger, const AskPassword &ask);
};

} // namespace kest
