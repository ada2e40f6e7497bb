#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QStringList>

namespace kest {

// The departments (dept_mast).
class DepartmentStore
{
public:
    explicit DepartmentStore(QSqlDatabase db);

    // Every department code, in the order stored.
    DbResult<QStringList> codes() const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
