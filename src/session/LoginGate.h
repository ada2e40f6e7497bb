#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace kest {

class Clock;
class UserAccounts;

// The login as every desk sees it: after a few failures in a row for a user name, each further
// try must wait longer, counted in the database so that moving to another desk does not help;
// every failure is recorded with the user name typed, the time and the desk.
class LoginGate
{
public:
    // Failures in a row allowed before tries are slowed down, and the longest wait.
    static constexpr int kFreeFailures = 3;
    static constexpr int kLongestWaitSeconds = 30;

    // `desk`: how this desk is named in the record of failures (its host name).
    LoginGate(QSqlDatabase db, UserAccounts &accounts, const Clock &clock, QString desk);

    enum class Outcome { LoggedIn, UnknownUser, WrongPassword, TooSoon };
    struct Answer
    {
        Outcome outcome = Outcome::WrongPassword;
        int waitSeconds = 0; // TooSoon: how long until the next try is taken
    };
    DbResult<Answer> tryLogin(const QString &userName, const QString &password);

    // The administrator's password typed to let a visitor through whom the watch list refuses:
    // checked, slowed down and counted as a login's password is, but no session starts (the
    // caller records what it let through). LoggedIn: the password is right.
    DbResult<Answer> checkAdministratorPassword(const QString &password);

    // How long a try must wait after this many failures in a row: nothing for the first few,
    // then 1, 2, 4 ... seconds up to the longest wait.
    static int waitAfter(int failures);

    // Records in the audit trail that the user logged off at this desk.
    static DbStatus recordLogoff(const QSqlDatabase &db, const QString &desk,
                                 const QString &userName);

    // The user name a session keeps: trimmed, upper case.
    static QString sessionUser(const QString &userName);

    // This desk's name for the record.
    static QString localDeskName();

private:
    struct Record
    {
        int failures = 0;
        QDateTime lastFailure;
    };
    DbResult<Answer> attempt(const QString &userName, const QString &password, bool startSession);
    DbResult<Record> recordOf(const QString &key) const;
    DbStatus recordFailure(const QString &userName, const QString &reason, bool count);
    DbStatus forget(const QString &key);

    QSqlDatabase m_db;
    UserAccounts &m_accounts;
    const Clock &m_clock;
    QString m_desk;
};

} // namespace kest
