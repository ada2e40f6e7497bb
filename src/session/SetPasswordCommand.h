#pragma once

#include <QString>

class QTextStream;

namespace kest {

class Settings;
class UserAccounts;

// `kest --set-password USER`: sets a user's password from standard input, creating the user
// when needed, for scripted set-up. Runs without a display.
class SetPasswordCommand
{
public:
    static constexpr int kDone = 0;
    static constexpr int kRefused = 1; // a bad user name or password
    static constexpr int kDatabaseError = 2; // the same code as a database that cannot be opened

    // Reads the password from the first line of `in` and stores it. Results go to `out`,
    // errors to `err`; returns the exit code.
    static int run(const QString &userName, UserAccounts &accounts, QTextStream &in,
                   QTextStream &out, QTextStream &err);

    // Opens the desk database at `location` and runs on the process's standard streams. On a
    // terminal the password is asked for twice and not echoed.
    static int runOnTerminal(const QString &userName, const QString &location,
                             const Settings &settings);

    // What is wrong with a user name given on the command line, or empty. The login's user
    // field takes letters only, at most 25 of them.
    static QString userNameProblem(const QString &userName);
};

} // namespace kest
