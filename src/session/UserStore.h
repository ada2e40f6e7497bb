#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QStringList>

namespace kest {

// The desk users (table login).
class UserStore
{
public:
    explicit UserStore(QSqlDatabase db);

    // Every user name, in the order stored.
    DbResult<QStringList> userNames() const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
