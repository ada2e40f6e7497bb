#pragma once

#include <QString>

namespace kest {

// The administrator's user name. Only this user may create, change and delete desk users.
inline const QString kAdministrator = QStringLiteral("CHIEF");

// Who is logged in at this desk. The password is never kept.
struct Session
{
    bool loggedIn = false;
    QString userName; // trimmed, upper case

    bool isAdministrator() const { return loggedIn && userName == kAdministrator; }
};

} // namespace kest
