#include "session/UserStore.h"

#include <QSqlQuery>

namespace kest {

namespace {
const QString kSelectUserNames = QStringLiteral("select user_name from login");
} // namespace

UserStore::UserStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QStringList> UserStore::userNames() const
{
    DbResult<QStringList> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kSelectUserNames)) {
        result.error = query.lastError();
        return result;
    }
    while (query.next()) {
        if (!query.value(0).isNull())
            result.value.append(query.value(0).toString());
    }
    return result;
}

} // namespace kest
