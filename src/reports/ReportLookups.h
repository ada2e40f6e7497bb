#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kest {

// The values the report panels offer in their drop-down lists. Names match whatever their
// letter case.
class ReportLookups
{
public:
    // The gate pass lists offer at most this many numbers; any other number can be typed.
    static constexpr int kPassListLimit = 1000;

    explicit ReportLookups(QSqlDatabase db);

    // Every visitor first name once.
    DbResult<QStringList> visitorFirstNames() const;
    // The middle names of the visitors with this first name; a visitor stored without one
    // (NULL or the empty text) is offered once as the empty text.
    DbResult<QStringList> visitorMiddleNames(const QString &firstName) const;
    // The last names of the visitors with this first name and, when it is not empty, this
    // middle name.
    DbResult<QStringList> visitorLastNames(const QString &firstName,
                                           const QString &middleName) const;
    DbResult<QStringList> employeeIds() const;
    // The latest gate pass numbers (kPassListLimit of them), in ascending order.
    DbResult<QStringList> latestPassNumbers() const;
    // The gate pass numbers from `from` upwards (the first kPassListLimit of them).
    DbResult<QStringList> passNumbersFrom(qint64 from) const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
