#pragma once

#include "data/Sql.h"
#include "expected/ExpectedVisit.h"
#include "masters/Employee.h"
#include "reports/Report.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QSqlDatabase>

namespace kest {

// Report > Expected and Arrived: every visit announced for a range of days, whatever became of
// it: still expected, arrived (with its gate pass), cancelled, or a no-show. A visit still
// expected on a day already over is a no-show, whether or not the desk has marked it yet.
class ExpectedArrived
{
    Q_DECLARE_TR_FUNCTIONS(ExpectedArrived)
public:
    explicit ExpectedArrived(QSqlDatabase db);

    // The report of the visits from `from` to `last`, as it stands `today`.
    DbResult<Report> report(const QDate &from, const QDate &last, const QDate &today) const;

    // The report made of `visits`; `hosts` name the employees visited.
    static Report report(const QList<ExpectedVisit> &visits, const QList<Employee> &hosts,
                         const QDate &from, const QDate &last, const QDate &today);

private:
    QSqlDatabase m_db;
};

} // namespace kest
