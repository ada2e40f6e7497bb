#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QStringList>

namespace kest {

// The departments (dept_mast).
class DepartmentStore
{
public:
    // `user`: who is named in the audit entries of the changes made here.
    explicit DepartmentStore(QSqlDatabase db, QString user = {});

    // Every department code, in code order. Every list of departments shows these.
    DbResult<QStringList> codes() const;

    // Whether a department with this code (whatever its case) is stored.
    DbResult<bool> exists(const QString &code) const;

    // Stores a new department, texts exactly as given. The database refuses an empty code and
    // a code that is already stored (whatever its letter case).
    DbStatus add(const QString &code, const QString &name) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
