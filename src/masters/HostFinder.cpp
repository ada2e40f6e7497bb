/*
 * Lists every employee with their department's name and narrows that list as the receptionist
 * types. hosts() reads all rows in one query, ordered by lowercased first name, last name and id.
 * matching() then filters that loaded list in memory with hostMatches, keeping its order, so
 * typing runs no further query. shown() builds the line the list displays.
 */
#include "masters/HostFinder.h"

#include "data/Values.h"

#include <QStringList>

namespace kest {

namespace {

// The department is found whatever the letter case of its code, as everywhere on the desk.
const QString kHosts = QStringLiteral(R"(
select e.emp_id, e.first_name, e.middle_name, e.last_name, e.dept_code, e.mailid, d.dept_name
from empmast e left join dept_mast d on lower(d.dept_code) = lower(e.dept_code)
order by lower(e.first_name), lower(e.last_name), lower(e.emp_id))");

} // namespace

QString Host::shown() const
{
    // simplified() removes the extra blank an empty middle name leaves: "Anil", "", "Rao" joins to
    // "Anil  Rao" and reads "Anil Rao"; an unknown department likewise gives "FIN" rather than
    // "FIN ".
    const QString name = QStringList{employee.firstName, employee.middleName, employee.lastName}
                             .join(QLatin1Char(' '))
                             .simplified();
    const QString department =
        QStringList{employee.departmentCode, departmentName}.join(QLatin1Char(' ')).simplified();
    return QStringLiteral("%1 (%2, %3)").arg(name, employee.id, department);
}

bool hostMatches(const Host &host, const QString &typed)
{
    const QStringList words = typed.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const QStringList parts = {
        host.employee.id,       host.employee.firstName,      host.employee.middleName,
        host.employee.lastName, host.employee.departmentCode, host.departmentName};
    // Each word may be found in a different part and anywhere inside it: "rao fin" matches Anil K
    // Rao of FIN, because "rao" is in the last name and "fin" is in the department code.
    for (const QString &word : words) {
        bool found = false;
        for (const QString &part : parts) {
            if (part.contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

HostFinder::HostFinder(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QList<Host>> HostFinder::hosts() const
{
    return queryRows(m_db, kHosts, {}, [](const QSqlQuery &query) {
        Host host;
        host.employee.id = textFromSql(query.value(0));
        host.employee.firstName = textFromSql(query.value(1));
        host.employee.middleName = textFromSql(query.value(2));
        host.employee.lastName = textFromSql(query.value(3));
        host.employee.departmentCode = textFromSql(query.value(4));
        host.employee.mailAddress = textFromSql(query.value(5));
        host.departmentName = textFromSql(query.value(6));
        return host;
    });
}

QList<Host> HostFinder::matching(const QList<Host> &hosts, const QString &typed, int limit)
{
    QList<Host> found;
    for (const Host &host : hosts) {
        // The limit is checked before each host, so a limit of 0 or less gives an empty list.
        if (found.size() >= limit)
            break;
        if (hostMatches(host, typed))
            found << host;
    }
    return found;
}

} // namespace kest
