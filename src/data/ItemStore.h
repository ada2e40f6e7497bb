#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace kest {

// One row of itemdetail. The item1 column holds the serial number and item1SrNo the
// description; the names below say what the columns hold.
struct CarriedItem
{
    QString serial; // item1
    QString description; // item1SrNo
};

// The items carried through the gate (itemdetail): every change of the table is made here.
// The changes run on the caller's query, inside the caller's transaction, so that they are
// stored together with the change of the visit they belong to.
class ItemStore
{
public:
    explicit ItemStore(QSqlDatabase db);

    // The item rows of a pass, in the order they were stored.
    DbResult<QList<CarriedItem>> itemsOf(qint64 gatePassNumber) const;

    // The pass's item rows replaced by one row per slot (empty slots included), each with the
    // total carried.
    static DbStatus replaceItems(QSqlQuery &query, qint64 gatePassNumber,
                                 const QList<CarriedItem> &slots, int total);
    // Removes the rows whose serial number is among `serials` (letter case and blanks around
    // it ignored). An item without a serial number cannot be told apart: it stays.
    static DbStatus removeReturned(QSqlQuery &query, qint64 gatePassNumber,
                                   const QStringList &serials);
    // Removes the row of this serial number and description as stored; the value is the
    // number of rows removed (0: the item is no longer recorded).
    static DbResult<int> removeItem(QSqlQuery &query, qint64 gatePassNumber,
                                    const CarriedItem &item);

private:
    QSqlDatabase m_db;
};

} // namespace kest
