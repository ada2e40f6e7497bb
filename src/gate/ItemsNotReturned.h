#pragma once

#include "data/Sql.h"
#include "visitors/VisitStore.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

namespace kest {

// An item recorded at entry that was not ticked as leaving when its pass was timed out: it is
// still on site, recorded with the pass.
struct ItemNotReturned
{
    qint64 gatePassNumber = 0;
    QString visitorName;
    QDate meetingDate;
    QTime timeOut;
    CarriedItem item;
};

// The exceptions of the gate: items still on site after their visitor left. An item is
// cleared (returned at a later scan of its pass, or cleared by the administrator) with who
// cleared it and when; it then leaves the list.
class ItemsNotReturned
{
public:
    explicit ItemsNotReturned(QSqlDatabase db);

    // Every item still recorded on a timed-out pass, by pass number, in the order stored.
    DbResult<QList<ItemNotReturned>> list() const;
    // The items still on site of one pass (timed out or not).
    DbResult<QList<CarriedItem>> ofPass(qint64 gatePassNumber) const;

    // Clears the items of the pass (matched by serial number and description), noting who
    // cleared them and when. An item no longer recorded is an error and nothing changes.
    DbStatus clear(qint64 gatePassNumber, const QList<CarriedItem> &items, const QString &by,
                   const QDateTime &when) const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
