#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace kest {

// The employee an id designates, as the search panel shows it.
struct EmployeeShown
{
    QString firstName;
    QString middleName;
    QString lastName;
    QString department;
};

// The values the search panel offers in its drop-down lists, taken from earlier visits, and
// the employee of an id. Each list holds a value once; NULL reads as the empty text. Names
// are compared without regard to letter case; callers trim where the panel trims.
class SearchLookups
{
public:
    using Pairs = QList<std::pair<QString, QString>>;

    explicit SearchLookups(QSqlDatabase db);

    DbResult<QStringList> firstNames() const;
    DbResult<QStringList> telephoneNumbers() const;
    DbResult<QStringList> middleNames() const;
    DbResult<QStringList> lastNames() const;
    DbResult<QStringList> middleNamesOf(const QString &firstName) const;
    DbResult<QStringList> firstNamesWithMiddle(const QString &middleName) const;
    DbResult<QStringList> lastNamesOf(const QString &firstName) const;
    DbResult<QStringList> lastNamesOf(const QString &firstName, const QString &middleName) const;
    // Telephone numbers and companies of one visitor. An empty middle name asks for the
    // visits stored without a middle name.
    DbResult<Pairs> telephonesAndCompanies(const QString &firstName, const QString &middleName,
                                           const QString &lastName) const;
    // First and middle names of the visitors with this last name.
    DbResult<Pairs> firstAndMiddleNamesOf(const QString &lastName) const;
    // The employee with this id whose department is on record, if any.
    DbResult<std::optional<EmployeeShown>> employee(const QString &employeeId) const;

private:
    DbResult<QList<QStringList>> rows(const QString &sql, const QVariantList &values,
                                      int columns) const;
    DbResult<QStringList> column(const QString &sql, const QVariantList &values = {}) const;
    DbResult<Pairs> pairs(const QString &sql, const QVariantList &values) const;

    QSqlDatabase m_db;
};

} // namespace kest
