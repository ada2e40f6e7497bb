#include "masters/EmployeeStore.h"

#include "data/Connection.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QSqlQuery>

namespace kest {

namespace {

const QString kLoad = QStringLiteral(
    "select empmast.first_name, empmast.middle_name, empmast.last_name, empmast.mailid, "
    "dept_mast.dept_code from empmast, dept_mast "
    "where lower(empmast.dept_code) = lower(dept_mast.dept_code) "
    "and lower(empmast.emp_id) = lower(?)");
const QString kInsert = QStringLiteral(
    "insert into empmast (emp_id, first_name, middle_name, last_name, dept_code, mailid) "
    "values (?, ?, ?, ?, ?, ?)");
const QString kUpdate = QStringLiteral(
    "update empmast set first_name = ?, middle_name = ?, last_name = ?, dept_code = ?, "
    "mailid = ? where lower(emp_id) = lower(?)");
const QString kDelete = QStringLiteral("delete from empmast where lower(emp_id) = lower(?)");

// Runs one changing statement in a transaction; the value is the number of rows it changed.
// A connection lost before the commit is reopened and the change made once more.
DbResult<int> change(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return withReconnect(db, Rerun::BeforeCommit, [&] {
        DbResult<int> result;
        Transaction tx(db);
        if (!tx.begin()) {
            result.error = tx.error();
            return result;
        }
        QSqlQuery query(db);
        if (!execBound(query, sql, values)) {
            result.error = failureOf(query);
            return result;
        }
        result.value = query.numRowsAffected();
        if (!tx.commit())
            result.error = tx.error();
        return result;
    });
}

} // namespace

EmployeeStore::EmployeeStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<std::optional<Employee>> EmployeeStore::load(const QString &id) const
{
    DbResult<std::optional<Employee>> result;
    QSqlQuery query(m_db);
    if (!execBound(query, kLoad, {id})) {
        result.error = failureOf(query);
        return result;
    }
    if (!query.next()) {
        if (query.lastError().isValid())
            result.error = failureOf(query);
        return result;
    }
    Employee employee;
    employee.id = id;
    employee.firstName = textFromSql(query.value(0));
    employee.middleName = textFromSql(query.value(1));
    employee.lastName = textFromSql(query.value(2));
    employee.mailId = textFromSql(query.value(3));
    employee.departmentCode = textFromSql(query.value(4));
    result.value = employee;
    return result;
}

QSqlError EmployeeStore::add(const Employee &e) const
{
    return change(m_db, kInsert,
                  {e.id, e.firstName, e.middleName, e.lastName, e.departmentCode, e.mailId})
        .error;
}

DbResult<int> EmployeeStore::update(const Employee &e) const
{
    return change(m_db, kUpdate,
                  {e.firstName, e.middleName, e.lastName, e.departmentCode, e.mailId, e.id});
}

DbResult<int> EmployeeStore::remove(const QString &id) const { return change(m_db, kDelete, {id}); }

} // namespace kest
