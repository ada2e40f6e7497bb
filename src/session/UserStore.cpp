#include "session/UserStore.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectUserNames = QStringLiteral("select user_name from login");
const QString kCountUsers = QStringLiteral("select count(*) from login");
const QString kSelectUser = QStringLiteral(
    "select user_name, user_pwd from login where lower(trim(user_name)) = lower(?)");
const QString kInsertUser =
    QStringLiteral("insert into login (user_name, user_pwd) values (?, ?)");
const QString kUpdatePassword = QStringLiteral("update login set user_pwd = ? where user_name = ?");
const QString kReplacePassword =
    QStringLiteral("update login set user_pwd = ? where user_name = ? and user_pwd = ?");
const QString kDeleteUser = QStringLiteral("delete from login where user_name = ?");

DbResult<int> changeRows(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    DbResult<int> result;
    QSqlQuery query(db);
    if (!execBound(query, sql, values)) {
        result.error = failureOf(query);
        return result;
    }
    result.value = query.numRowsAffected();
    return result;
}

} // namespace

UserStore::UserStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> UserStore::userNames() const { return queryTexts(m_db, kSelectUserNames); }

DbResult<bool> UserStore::hasUsers() const
{
    DbResult<bool> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kCountUsers)) {
        result.error = failureOf(query);
        return result;
    }
    // count(*) always answers one row: none is a failure, never "no users".
    if (!query.next()) {
        result.error = failureOf(query);
        return result;
    }
    result.value = query.value(0).toLongLong() > 0;
    return result;
}

DbResult<std::optional<StoredUser>> UserStore::find(const QString &userName) const
{
    DbResult<std::optional<StoredUser>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectUser, {userName.trimmed()})) {
        result.error = failureOf(query);
        return result;
    }
    if (query.next())
        result.value = StoredUser{query.value(0).toString(), query.value(1)};
    else if (query.lastError().isValid())
        result.error = failureOf(query);
    return result;
}

QSqlError UserStore::insert(const QString &userName, const QString &password)
{
    QSqlQuery query(m_db);
    if (!execBound(query, kInsertUser, {userName, password}))
        return failureOf(query);
    return {};
}

DbResult<int> UserStore::setPassword(const QString &storedName, const QString &password)
{
    return changeRows(m_db, kUpdatePassword, {password, storedName});
}

DbResult<int> UserStore::replacePassword(const QString &storedName, const QString &oldPassword,
                                         const QString &password)
{
    return changeRows(m_db, kReplacePassword, {password, storedName, oldPassword});
}

DbResult<int> UserStore::remove(const QString &storedName)
{
    return changeRows(m_db, kDeleteUser, {storedName});
}

} // namespace kest
