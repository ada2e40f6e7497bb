/*
 * Keeps the desk's users in table login through UserStore: it checks logins, creates users,
 * changes and sets passwords, deletes users, and says why a new password is refused. Each password
 * written is first hashed by PasswordHash. A stored value that is not a hash is compared as
 * scrambled text made with m_scrambleKey, and checkLogin replaces it with a hash once the typed
 * password has matched it. Creating, changing and deleting each run inside one write transaction
 * opened by lockAndFind and write their audit entry in that same transaction. withReconnect reruns
 * the whole transaction after a lost connection before commit, and setPassword combines
 * changePassword and createUser.
 */
#include "session/UserAccounts.h"

#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Logging.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "desk/Session.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"

#include <QDebug>
#include <QRandomGenerator>

namespace kest {

namespace {

// The trimmed, upper-cased name is compared with kAdministrator, so blanks or letter case in the
// typed name do not get past the checks that use this.
bool isAdministratorName(const QString &userName)
{
    return userName.trimmed().toUpper() == kAdministrator;
}

// A hash of the password, or the error that it could not be made.
DbResult<QString> hashOf(const QString &password)
{
    // An empty string from PasswordHash::make counts as failure; callers check ok() before they
    // store the value.
    DbResult<QString> result;
    result.value = PasswordHash::make(password);
    if (result.value.isEmpty())
        result.error = makeError(QStringLiteral("the password could not be hashed"));
    return result;
}

} // namespace

UserAccounts::UserAccounts(QSqlDatabase db, QString scrambleKey)
    : m_db(db)
    , m_store(std::move(db))
    , m_scrambleKey(std::move(scrambleKey))
{
}

// A hash no password is known to match, verified in place of a missing one.
const QString &UserAccounts::standInHash()
{
    // Made once, on the first call, from a random 64-bit number written in base 36, so no typed
    // password is known to match it; C++ initialises a function-local static only once, even
    // across threads.
    static const QString hash =
        PasswordHash::make(QString::number(QRandomGenerator::system()->generate64(), 36));
    return hash;
}

// Only values that PasswordHash::isHash accepts are verified directly. Every other value, whether
// NULL, empty or scrambled, first costs one verification against the random hash and is then
// compared as scrambled text.
bool UserAccounts::passwordMatches(const QVariant &stored, const QString &typed) const
{
    const QString value = stored.toString();
    if (!stored.isNull() && PasswordHash::isHash(value))
        return PasswordHash::verify(value, typed);
    // Every check costs one hash verification, so that the time an answer takes does not tell
    // an unknown name, a missing password or an old scrambled one from a wrong password.
    PasswordHash::verify(standInHash(), typed);
    // No password stored (NULL or empty) is no password to log in with.
    if (stored.isNull() || value.trimmed().isEmpty())
        return false;
    // A stored value "ab12 " matches when the scrambled typed text is "AB12", because both sides
    // are upper-cased and trimmed.
    return value.toUpper().trimmed() == scramble(typed, m_scrambleKey).toUpper().trimmed();
}

DbResult<UserAccounts::Login> UserAccounts::checkLogin(const QString &userName,
                                                       const QString &password)
{
    DbResult<Login> result;
    // find trims the name and ignores letter case, so " anna" finds a user stored as "Anna".
    const auto found = m_store.find(userName);
    if (!found.ok()) {
        result.error = found.error;
        return result;
    }
    if (!found.value) {
        // The result is thrown away; the call only spends the same verification time that a known
        // user would cost.
        passwordMatches(QVariant(), password);
        result.value = Login::UnknownUser;
        return result;
    }
    // user.userName holds the stored spelling, which the rehash below needs because
    // replacePassword matches names exactly.
    const StoredUser &user = *found.value;
    if (!passwordMatches(user.password, password)) {
        result.value = Login::WrongPassword;
        return result;
    }
    result.value = Login::LoggedIn;

    // An old scrambled password is replaced by a hash now that the clear text is known. A
    // failure here does not stop the login; the next login tries again.
    const QString old = user.password.toString();
    // A NULL or empty value never gets here, because passwordMatches refused it. What reaches this
    // point is a scrambled value that matched.
    if (!PasswordHash::isHash(old)) {
        const auto hash = hashOf(password);
        // replacePassword writes only while user_pwd still equals `old`, so a password set
        // meanwhile at another desk is kept. The warning is logged only when ok() fails.
        const auto replaced = hash.ok() ? m_store.replacePassword(user.userName, old, hash.value)
                                        : DbResult<int>{hash.error};
        if (!replaced.ok())
            qCWarning(lcSession).noquote() << "the password of" << user.userName
                                           << "stays in its old form:" << replaced.error.text();
    }
    return result;
}

// If begin fails, nothing is read and the transaction's error is returned in place of a look-up.
DbResult<std::optional<StoredUser>> UserAccounts::lockAndFind(Transaction &tx,
                                                              const QString &userName) const
{
    if (!tx.begin())
        return {tx.error()};
    return m_store.find(userName);
}

DbResult<UserAccounts::Creation> UserAccounts::createUser(const QString &userName,
                                                          const QString &password,
                                                          const QString &by)
{
    // The hash is made once, outside withReconnect, so a rerun reuses it, and a hashing failure
    // returns before the database is touched.
    const auto hash = hashOf(password);
    if (!hash.ok())
        return DbResult<Creation>{hash.error};
    // The look-up and the insert hold the write lock together, so two desks cannot both add
    // the same name. After a lost connection the look-up runs again with the insert.
    return withReconnect(m_db, Rerun::BeforeCommit, [&] {
        DbResult<Creation> result;
        // The Transaction is built inside the lambda, so each rerun begins a new one.
        Transaction tx(m_db, true);
        const auto found = lockAndFind(tx, userName);
        if (!found.ok()) {
            result.error = found.error;
            return result;
        }
        // The loose match in find decides this, so "anna " is refused when "Anna" is stored.
        if (found.value) {
            result.value = Creation::AlreadyExists;
            return result;
        }
        if (const DbStatus inserted = m_store.insert(userName, hash.value); !inserted.ok()) {
            result.error = inserted.error;
            return result;
        }
        // If the audit entry fails, the early return means commit is never reached, so the new
        // user is not committed without its entry.
        QSqlQuery query(m_db);
        if (const DbStatus audited =
                AuditTrail(m_db).append(query, {by, AuditAction::UserCreated, userName, {}});
            !audited.ok()) {
            result.error = audited.error;
            return result;
        }
        if (!tx.commit()) {
            result.error = tx.error();
            return result;
        }
        // Created is reported only after the commit succeeded.
        result.value = Creation::Created;
        return result;
    });
}

DbResult<UserAccounts::Change> UserAccounts::changePassword(const QString &userName,
                                                            const QString &password,
                                                            const QString &by)
{
    // The hash is made before the transaction, as in createUser, so a rerun does not hash again.
    const auto hash = hashOf(password);
    if (!hash.ok())
        return DbResult<Change>{hash.error};
    return withReconnect(m_db, Rerun::BeforeCommit, [&] {
        DbResult<Change> result;
        Transaction tx(m_db, true);
        const auto found = lockAndFind(tx, userName);
        if (!found.ok()) {
            result.error = found.error;
            return result;
        }
        if (!found.value) {
            result.value = Change::UnknownUser;
            return result;
        }
        // The update uses the name as stored, found under the lock, because it matches names
        // exactly.
        const auto changed = m_store.setPassword(found.value->userName, hash.value);
        if (!changed.ok()) {
            result.error = changed.error;
            return result;
        }
        QSqlQuery query(m_db);
        if (const DbStatus audited = AuditTrail(m_db).append(
                query,
                {by, AuditAction::UserChanged, found.value->userName, QStringLiteral("password")});
            !audited.ok()) {
            result.error = audited.error;
            return result;
        }
        if (!tx.commit()) {
            result.error = tx.error();
            return result;
        }
        // A row that was found but that the update did not change is reported as UnknownUser, and
        // this is decided after the commit.
        result.value = changed.value > 0 ? Change::Changed : Change::UnknownUser;
        return result;
    });
}

// Each step runs in its own transaction. Unknown name: change gives UnknownUser, create gives
// Created, and the result is Created. If another desk creates the name between those two steps,
// create gives AlreadyExists and the second change gives Changed.
DbResult<UserAccounts::Setting> UserAccounts::setPassword(const QString &userName,
                                                          const QString &password,
                                                          const QString &by)
{
    DbResult<Setting> result;
    const auto changed = changePassword(userName, password, by);
    if (!changed.ok()) {
        result.error = changed.error;
        return result;
    }
    if (changed.value == Change::Changed) {
        result.value = Setting::Changed;
        return result;
    }
    const auto created = createUser(userName, password, by);
    if (!created.ok()) {
        result.error = created.error;
        return result;
    }
    if (created.value == Creation::Created) {
        result.value = Setting::Created;
        return result;
    }
    // Created at another desk between the two steps: change it after all.
    const auto again = changePassword(userName, password, by);
    if (!again.ok())
        return again.error;
    if (again.value != Change::Changed)
        return makeError(QStringLiteral("the user could be neither created nor changed"));
    return Setting::Changed;
}

DbResult<UserAccounts::Deletion> UserAccounts::checkDeletion(const QString &userName,
                                                             const QString &password) const
{
    DbResult<Deletion> result;
    // The administrator is refused before any database access.
    if (isAdministratorName(userName)) {
        result.value = Deletion::Administrator;
        return result;
    }
    // Nothing is written here: a matching scrambled password is not rehashed, unlike in
    // checkLogin.
    const auto found = m_store.find(userName);
    if (!found.ok()) {
        result.error = found.error;
        return result;
    }
    if (!found.value)
        result.value = Deletion::UnknownUser;
    else if (!passwordMatches(found.value->password, password))
        result.value = Deletion::WrongPassword;
    else
        result.value = Deletion::Allowed;
    return result;
}

DbResult<bool> UserAccounts::deleteUser(const QString &userName, const QString &by)
{
    // The administrator is refused before a transaction opens, and refused again below on the
    // stored spelling that was found under the lock.
    if (isAdministratorName(userName))
        return false;
    // The user goes together with its audit entry, or not at all.
    return withReconnect(m_db, Rerun::BeforeCommit, [&] {
        DbResult<bool> result;
        Transaction tx(m_db, true);
        const auto found = lockAndFind(tx, userName);
        if (!found.ok()) {
            result.error = found.error;
            return result;
        }
        // Nobody of that name, or the administrator: the lambda returns with no error and without
        // reaching commit, and no audit entry is written.
        if (!found.value || isAdministratorName(found.value->userName))
            return result;
        const auto removed = m_store.remove(found.value->userName);
        if (!removed.ok()) {
            result.error = removed.error;
            return result;
        }
        // No row was removed, so nothing is audited or committed.
        if (removed.value < 1)
            return result;
        QSqlQuery query(m_db);
        if (const DbStatus audited = AuditTrail(m_db).append(
                query, {by, AuditAction::UserDeleted, found.value->userName, {}});
            !audited.ok()) {
            result.error = audited.error;
            return result;
        }
        if (!tx.commit()) {
            result.error = tx.error();
            return result;
        }
        result.value = true;
        return result;
    });
}

// The checks run in order: blank, then control character, then length. "ab" followed by a tab
// reports the control character, not that the password is too short. Lengths are QString::size
// counts; "abc" is too short, and 26 characters are too long. The upper bound is the login's 25.
QString UserAccounts::newPasswordProblem(const QString &password)
{
    if (password.trimmed().isEmpty())
        return QStringLiteral("The password is empty.");
    // Given on the command line or pasted, a password could hold what no key types.
    if (const qsizetype at = controlCharacterAt(password); at >= 0)
        return QStringLiteral("The password holds a control character (%1), which cannot be "
                              "typed at the login.")
            .arg(characterCode(password.at(at)));
    if (password.size() < kShortestPassword)
        return QStringLiteral("The password must have at least %1 characters.")
            .arg(kShortestPassword);
    if (password.size() > kLongestLoginPassword)
        return QStringLiteral("The password may have at most %1 characters.")
            .arg(kLongestLoginPassword);
    return {};
}

} // namespace kest
