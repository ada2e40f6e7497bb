/*
 * Holds every SQL statement on table login and runs them through the data layer's helpers on one
 * database handle. Only the look-up matches names loosely. Update, replace and delete match the
 * stored name exactly, so callers pass them the userName that find returned.
 */
#include "session/UserStore.h"

namespace kest {

namespace {
const QString kSelectUserNames = QStringLiteral("select user_name from login");
const QString kCountUsers = QStringLiteral("select count(*) from login");
const QString kSelectUser =
    QStringLiteral("select user_name, user_pwd from login where lower(trim(user_name)) = lower(?)");
const QString kInsertUser = QStringLiteral("insert into login (user_name, user_pwd) values (?, ?)");
const QString kUpdatePassword = QStringLiteral("update login set user_pwd = ? where user_name = ?");
const QString kReplacePassword =
    QStringLiteral("update login set user_pwd = ? where user_name = ? and user_pwd = ?");
const QString kDeleteUser = QStringLiteral("delete from login where user_name = ?");

} // namespace

UserStore::UserStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> UserStore::userNames() const { return queryTexts(m_db, kSelectUserNames); }

DbResult<bool> UserStore::hasUsers() const
{
    const auto count = queryValue(m_db, kCountUsers);
    if (!count.ok())
        return count.status();
    // Any count above zero means users exist; an empty table gives false.
    return count.value.toLongLong() > 0;
}

DbResult<std::optional<StoredUser>> UserStore::find(const QString &userName) const
{
    // Only the first row is used when several stored names differ only in letter case or blanks.
    return queryFirstRow(m_db, kSelectUser, {userName.trimmed()}, [](const QSqlQuery &query) {
        return StoredUser{query.value(0).toString(), query.value(1)};
    });
}

DbStatus UserStore::insert(const QString &userName, const QString &password)
{
    QSqlQuery query(m_db);
    return runStatement(query, kInsertUser, {userName, password});
}

DbResult<int> UserStore::setPassword(const QString &storedName, const QString &password)
{
    return runChange(m_db, kUpdatePassword, {password, storedName});
}

DbResult<int> UserStore::replacePassword(const QString &storedName, const QString &oldPassword,
                                         const QString &password)
{
    return runChange(m_db, kReplacePassword, {password, storedName, oldPassword});
}

DbResult<int> UserStore::remove(const QString &storedName)
{
    return runChange(m_db, kDeleteUser, {storedName});
}

} // namespace kest
