#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace kest {

// The values the search panel offers in its drop-down lists, taken from earlier visits (the
// employee of an id is EmployeeStore::find). Each list holds a value once; NULL reads as the
// empty text. Names are compared without regard to letter case; callers trim where the panel
// trims.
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

private:
    // What the first column holds: the telephone number reads as digits (telephoneFromSql).
    enum class First { Text, Telephone };
    DbResult<QList<QStringList>> rows(const QString &sql, const QVariantList &values, int columns,
                                      First first) const;
    DbResult<QStringList> column(const QString &sql, const QVariantList &values = {},
                                 First first = {}) const;
    DbResult<Pairs> pairs(const QString &sql, const QVariantList &values, First first = {}) const;

    QSqlDatabase m_db;
};

} // namespace kest
