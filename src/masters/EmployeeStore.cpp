/*
 * Reads and changes empmast rows, matching ids whatever their case. find runs one left join that
 * returns the employee and, when its code matches one, the department; load narrows that to an
 * employee whose department exists. add, update and remove all go through change. change reads the
 * row as it was, runs the statement, and appends an audit entry built from that earlier row only
 * when a row changed.
 */
#include "masters/EmployeeStore.h"

#include "audit/AuditTrail.h"
#include "data/Transaction.h"
#include "data/Values.h"

namespace kest {

namespace {

// The one look-up of an employee by id; each desk panel shows its own part of it. Codes and
// ids are unique whatever their case, so there is at most one row.
const QString kFind = QStringLiteral(
    "select empmast.emp_id, empmast.first_name, empmast.middle_name, empmast.last_name, "
    "empmast.dept_code, empmast.mailid, dept_mast.dept_code, dept_mast.dept_name "
    "from empmast left join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code) "
    "where lower(empmast.emp_id) = lower(?)");
const QString kCount =
    QStringLiteral("select count(*) from empmast where lower(emp_id) = lower(?)");
const QString kInsert = QStringLiteral(
    "insert into empmast (emp_id, first_name, middle_name, last_name, dept_code, mailid) "
    "values (?, ?, ?, ?, ?, ?)");
// The id comes last in the values, after the five new field values, to match the where clause.
const QString kUpdate = QStringLiteral(
    "update empmast set first_name = ?, middle_name = ?, last_name = ?, dept_code = ?, "
    "mailid = ? where lower(emp_id) = lower(?)");
const QString kDelete = QStringLiteral("delete from empmast where lower(emp_id) = lower(?)");

// Runs one changing statement in a transaction, with the audit entry `event` makes of the
// row as it was before (none when nothing changed); the value is the number of rows changed. A
// connection lost before the commit is reopened and the change made once more.
DbResult<int> change(const EmployeeStore &store, const QSqlDatabase &db, const QString &id,
                     const QString &sql, const QVariantList &values,
                     const std::function<AuditEvent(const std::optional<FoundEmployee> &)> &event)
{
    // The earlier row is read before the statement, so update and delete can audit the stored id
    // and the old values.
    return changeWithReconnect(db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<int> {
        const auto before = store.find(id);
        if (!before.ok())
            return before.status();
        if (const DbStatus done = runStatement(query, sql, values); !done.ok())
            return done;
        // Zero rows changed, for example an update or delete of an unknown id, returns 0 with no
        // audit entry.
        const int changed = query.numRowsAffected();
        if (changed < 1)
            return changed;
        // A failed audit append returns its status in place of the row count.
        if (const DbStatus audited = AuditTrail(db).append(query, event(before.value));
            !audited.ok())
            return audited;
        return changed;
    });
}

// The fields an update changes, old -> new (an employee is no visitor: the values are kept).
QString changedFields(const Employee &before, const Employee &after)
{
    // Only differing fields are listed, joined by "; ". For example, a department going from HR to
    // FIN gives "dept_code: HR -> FIN"; the text is empty when nothing differs.
    QStringList changes;
    const auto compare = [&](const char *name, const QString &old, const QString &now) {
        if (old != now)
            changes << QStringLiteral("%1: %2 -> %3").arg(QLatin1String(name), old, now);
    };
    compare("first_name", before.firstName, after.firstName);
    compare("middle_name", before.middleName, after.middleName);
    compare("last_name", before.lastName, after.lastName);
    compare("dept_code", before.departmentCode, after.departmentCode);
    compare("mailid", before.mailAddress, after.mailAddress);
    return changes.join(QStringLiteral("; "));
}

} // namespace

EmployeeStore::EmployeeStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<std::optional<FoundEmployee>> EmployeeStore::find(const QString &id) const
{
    // The id goes in through sqlText. Columns 0 to 5 are empmast's, and 6 and 7 are the joined
    // department's.
    return queryFirstRow(m_db, kFind, {sqlText(id)}, [](const QSqlQuery &query) {
        FoundEmployee found;
        found.employee = {textFromSql(query.value(0)), textFromSql(query.value(1)),
                          textFromSql(query.value(2)), textFromSql(query.value(3)),
                          textFromSql(query.value(4)), textFromSql(query.value(5))};
        // A null joined code means no department matched, so department stays empty.
        if (!query.value(6).isNull())
            found.department = Department{query.value(6).toString(), textFromSql(query.value(7))};
        return found;
    });
}

DbResult<std::optional<Employee>> EmployeeStore::load(const QString &id) const
{
    const auto found = find(id);
    // No employee, or an employee whose code matches no department, comes back as the look-up's
    // status only; a failed look-up passes on its error.
    if (!found.ok() || !found.value || !found.value->department)
        return found.status();
    Employee employee = found.value->employee;
    // The id is returned as typed and the code as stored in dept_mast. For example, typed "e01"
    // for stored "E01" returns "e01", and an employee code "hr" matched to "HR" returns "HR".
    employee.id = id;
    employee.departmentCode = found.value->department->code;
    return std::optional<Employee>(employee);
}

DbResult<bool> EmployeeStore::exists(const QString &id) const
{
    const auto count = queryValue(m_db, kCount, {id});
    if (!count.ok())
        return count.error;
    return count.value.toLongLong() > 0;
}

DbStatus EmployeeStore::add(const Employee &e) const
{
    return change(*this, m_db, e.id, kInsert,
                  {e.id, e.firstName, e.middleName, e.lastName, e.departmentCode, e.mailAddress},
                  [&](const std::optional<FoundEmployee> &) {
                      // The insert's audit entry ignores the earlier row and names the id as
                      // given, with no details.
                      return AuditEvent{m_user, AuditAction::EmployeeCreated, e.id, {}};
                  })
        .status();
}

DbResult<int> EmployeeStore::update(const Employee &e) const
{
    return change(*this, m_db, e.id, kUpdate,
                  {e.firstName, e.middleName, e.lastName, e.departmentCode, e.mailAddress, e.id},
                  [&](const std::optional<FoundEmployee> &before) {
                      // The stored id, in its stored case, is named when the row was found;
                      // otherwise the id as given.
                      const QString id = before ? before->employee.id : e.id;
                      return AuditEvent{m_user, AuditAction::EmployeeChanged, id,
                                        before ? changedFields(before->employee, e) : QString()};
                  });
}

DbResult<int> EmployeeStore::remove(const QString &id) const
{
    return change(*this, m_db, id, kDelete, {id}, [&](const std::optional<FoundEmployee> &before) {
        // As with update, the stored id is named when the row was found.
        return AuditEvent{
            m_user, AuditAction::EmployeeDeleted, before ? before->employee.id : id, {}};
    });
}

} // namespace kest
