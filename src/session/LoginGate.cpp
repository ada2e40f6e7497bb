/*
 * Decides whether a login try may go ahead, and keeps the count of failed tries per user name in
 * the kest_login_throttle table so that every desk sees the same count. A try reads the count and
 * the last failure time through recordOf, turns the count into a wait with waitAfter, and refuses
 * tries that come too early. Otherwise UserAccounts checks the name and password. Each failure
 * goes through recordFailure, which counts it (unless it came too early), logs it with desk and
 * reason, and adds it to the audit trail; a success writes the login to the audit trail and clears
 * the count.
 */
#include "session/LoginGate.h"

#include "audit/AuditTrail.h"
#include "data/Logging.h"
#include "data/Transaction.h"
#include "desk/Clock.h"
#include "desk/Session.h"
#include "session/UserAccounts.h"

#include <QSysInfo>

namespace kest {

namespace {

const QString kSelectRecord =
    QStringLiteral("select failures, last_failure from kest_login_throttle where user_key = ?");
// Starts a count at 1 for a new key, or adds 1 to the stored count, and moves the last failure
// time to now, all in one statement.
const QString kCountFailure = QStringLiteral(
    "insert into kest_login_throttle (user_key, failures, last_failure) values (?, 1, ?) "
    "on conflict (user_key) do update set failures = kest_login_throttle.failures + 1, "
    "last_failure = excluded.last_failure");
const QString kForget = QStringLiteral("delete from kest_login_throttle where user_key = ?");
const QString kLogFailure = QStringLiteral(
    "insert into kest_login_failure (user_name, failed_at, desk, reason) values (?, ?, ?, ?)");

// Names match whatever their case and surrounding blanks, as the login's look-up does, so a
// different spelling of the same name counts against the same user.
QString keyOf(const QString &userName) { return userName.trimmed().toLower(); }

// Times are kept as UTC text, the same on every backend and every desk's time zone.
QString stamp(const QDateTime &when) { return when.toUTC().toString(Qt::ISODateWithMs); }
// Text that does not parse, such as a null column, gives an invalid QDateTime, and attempt then
// skips the wait.
QDateTime fromStamp(const QVariant &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

LoginGate::LoginGate(QSqlDatabase db, UserAccounts &accounts, const Clock &clock, QString desk)
    : m_db(std::move(db))
    , m_accounts(accounts)
    , m_clock(clock)
    , m_desk(std::move(desk))
{
}

// With kFreeFailures at 3, 0 to 2 failures wait nothing. Then 3 waits 1 s, 4 waits 2 s, 5 waits 4
// s, 6 waits 8 s and 7 waits 16 s. Eight or more failures wait the longest, 30 s.
int LoginGate::waitAfter(int failures)
{
    if (failures < kFreeFailures)
        return 0;
    const int doublings = failures - kFreeFailures;
    // 1 << 5 is already 32, past the longest wait, so larger counts never reach the shift and it
    // cannot grow past the width of an int.
    if (doublings >= 5)
        return kLongestWaitSeconds;
    return std::min(kLongestWaitSeconds, 1 << doublings);
}

QString LoginGate::localDeskName() { return QSysInfo::machineHostName(); }

DbResult<LoginGate::Record> LoginGate::recordOf(const QString &key) const
{
    const auto found = queryFirstRow(m_db, kSelectRecord, {key}, [](const QSqlQuery &query) {
        return Record{query.value(0).toInt(), fromStamp(query.value(1))};
    });
    if (!found.ok())
        return found.status();
    // No row gives a default Record, with no failures and an invalid time.
    return found.value.value_or(Record());
}

DbStatus LoginGate::recordFailure(const QString &userName, const QString &reason, bool count)
{
    const QString now = stamp(m_clock.now());
    // The steps share one query inside changeWithReconnect. The first step that fails returns its
    // status, and the later steps are not run.
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) {
        // Early tries are logged but not counted, so they neither raise the count nor move the
        // last failure time, and the wait still runs from the last counted failure.
        if (count) {
            // The count goes under the lower-case key, while the log and audit entries keep the
            // name as typed, only trimmed.
            if (const DbStatus counted = runStatement(query, kCountFailure, {keyOf(userName), now});
                !counted.ok())
                return counted;
        }
        if (const DbStatus logged =
                runStatement(query, kLogFailure, {userName.trimmed(), now, m_desk, reason});
            !logged.ok())
            return logged;
        return AuditTrail(m_db, m_desk)
            .append(query,
                    {userName.trimmed(), AuditAction::LoginFailed, userName.trimmed(), reason});
    });
}

QString LoginGate::sessionUser(const QString &userName) { return userName.trimmed().toUpper(); }

DbStatus LoginGate::recordLogoff(const QSqlDatabase &db, const QString &desk,
                                 const QString &userName)
{
    return AuditTrail(db, desk).record(
        {sessionUser(userName), AuditAction::Logoff, sessionUser(userName), {}});
}

DbStatus LoginGate::forget(const QString &key) { return runChange(m_db, kForget, {key}).status(); }

DbResult<LoginGate::Answer> LoginGate::tryLogin(const QString &userName, const QString &password)
{
    return attempt(userName, password, true);
}

DbResult<LoginGate::Answer> LoginGate::checkAdministratorPassword(const QString &password)
{
    // Uses the same throttle key as a login under the administrator's name, and on success writes
    // nothing to the audit trail.
    return attempt(kAdministrator, password, false);
}

DbResult<LoginGate::Answer> LoginGate::attempt(const QString &userName, const QString &password,
                                               bool startSession)
{
    DbResult<Answer> result;
    const QString key = keyOf(userName);
    const auto record = recordOf(key);
    if (!record.ok()) {
        result.error = record.error;
        return result;
    }
    const int wait = waitAfter(record.value.failures);
    // An invalid stored time skips the check. Example: 5 failures give a 4 s wait, so a try 1 s
    // after the last failure is refused with 3 s left. A clock set back gives a negative gap,
    // which counts as 0, so the full wait is reported.
    if (wait > 0 && record.value.lastFailure.isValid()) {
        const qint64 waited = record.value.lastFailure.secsTo(m_clock.now());
        if (waited < wait) {
            if (const auto recorded = recordFailure(userName, QStringLiteral("too soon"), false);
                !recorded.ok())
                return recorded.error;
            return Answer{Outcome::TooSoon, int(wait - std::max<qint64>(waited, 0))};
        }
    }

    const auto checked = m_accounts.checkLogin(userName, password);
    if (!checked.ok()) {
        result.error = checked.error;
        return result;
    }
    switch (checked.value) {
    case UserAccounts::Login::LoggedIn:
        // No session starts without its entry in the audit trail.
        if (startSession) {
            if (const DbStatus recorded =
                    AuditTrail(m_db, m_desk)
                        .record(
                            {sessionUser(userName), AuditAction::Login, sessionUser(userName), {}});
                !recorded.ok())
                return recorded.error;
        }
        // The outcome is set only after the audit entry is stored; if the audit write fails, the
        // error is returned and the caller never sees LoggedIn.
        result.value.outcome = Outcome::LoggedIn;
        // The count starts again; a failure to clear it only slows the next wrong password.
        if (record.value.failures > 0) {
            if (const DbStatus cleared = forget(key); !cleared.ok())
                qCWarning(lcSession).noquote()
                    << "the failed logins of" << key << "stay counted:" << cleared.error.text();
        }
        return result;
    case UserAccounts::Login::UnknownUser:
        // An unknown name is counted just like a wrong password, under its own key, so guessing
        // names is slowed the same way.
        if (const auto recorded = recordFailure(userName, QStringLiteral("unknown user"), true);
            !recorded.ok())
            return recorded.error;
        result.value.outcome = Outcome::UnknownUser;
        return result;
    case UserAccounts::Login::WrongPassword:
        if (const auto recorded = recordFailure(userName, QStringLiteral("wrong password"), true);
            !recorded.ok())
            return recorded.error;
        result.value.outcome = Outcome::WrongPassword;
        return result;
    }
    return result;
}

} // namespace kest
