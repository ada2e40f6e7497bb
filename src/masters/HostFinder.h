#pragma once

#include "data/Sql.h"
#include "masters/Employee.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kest {

// An employee a visitor may come to meet, with the name of their department.
struct Host
{
    Employee employee;
    QString departmentName; // empty when the code names no department on record

    // As the desk's list shows it: "Anil K Rao (E001, FIN Finance)".
    QString shown() const;
};

// Finds the host as the receptionist types any part of a name, the id or the department:
// each word typed must be part of the id, the first, middle or last name, the department's
// code or its name; letter case is ignored. An empty text matches nobody.
bool hostMatches(const Host &host, const QString &typed);

// Every employee with their department, by first name, last name and id.
class HostFinder
{
public:
    explicit HostFinder(QSqlDatabase db);

    DbResult<QList<Host>> hosts() const;
    // The hosts `typed` matches, in the same order, at most `limit` of them.
    static QList<Host> matching(const QList<Host> &hosts, const QString &typed, int limit);

private:
    QSqlDatabase m_db;
};

} // namespace kest
