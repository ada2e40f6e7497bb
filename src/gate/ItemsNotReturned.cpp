/*
 * Lists items left on site after their pass was timed out, reads the items still recorded on one
 * pass, and clears items of a pass. A clear deletes each item from the pass's item rows and
 * records it in a cleared-items table with who and when, then adds one audit entry. All of these
 * writes happen in one change through changeWithReconnect. list and ofPass only read.
 */
#include "gate/ItemsNotReturned.h"

#include "audit/AuditTrail.h"
#include "data/ItemStore.h"
#include "data/Transaction.h"
#include "data/Values.h"

namespace kest {

namespace {

// Slots left empty at entry are not items.
const QString kSelectNotReturned = QStringLiteral(R"(
select v.gatepass_num, v.first_name, v.middle_name, v.last_name, v.meeting_date, v.timeout,
       i.item1, i.item1SrNo
from itemdetail i, visitor_information v
where v.gatepass_num = i.gatepass_no and v.timeout is not null
  and (trim(coalesce(i.item1, '')) <> '' or trim(coalesce(i.item1SrNo, '')) <> '')
order by v.gatepass_num)");
// Uses the same blank-slot filter as the list, but sets no condition on the time out, so the items
// of an open pass are read too.
const QString kSelectOfPass = QStringLiteral(R"(
select item1, item1SrNo from itemdetail
where gatepass_no = ? and (trim(coalesce(item1, '')) <> '' or trim(coalesce(item1SrNo, '')) <> ''))");
// Gets one row per cleared item; the item's fields are bound from the item passed in, not read
// back from the removed row.
const QString kInsertCleared = QStringLiteral(
    "insert into kest_item_cleared (gatepass_no, item1, item1SrNo, cleared_by, cleared_on, "
    "cleared_at) values (?, ?, ?, ?, ?, ?)");

} // namespace

ItemsNotReturned::ItemsNotReturned(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QList<ItemNotReturned>> ItemsNotReturned::list() const
{
    return queryRows(m_db, kSelectNotReturned, {}, [](const QSqlQuery &q) {
        ItemNotReturned row;
        row.gatePassNumber = q.value(0).toLongLong();
        QStringList names;
        // Columns 1 to 3 are the name parts; blank ones are skipped, so "Ana", "", "Ruiz" gives
        // "Ana Ruiz".
        for (int c = 1; c <= 3; ++c) {
            if (!textFromSql(q.value(c)).trimmed().isEmpty())
                names << textFromSql(q.value(c)).trimmed();
        }
        row.visitorName = names.join(QLatin1Char(' '));
        row.meetingDate = dateFromSql(q.value(4));
        // The where clause guarantees a time out is stored for every row.
        row.timeOut = timeFromSql(q.value(5));
        row.item = CarriedItem{textFromSql(q.value(6)), textFromSql(q.value(7))};
        return row;
    });
}

DbResult<QList<CarriedItem>> ItemsNotReturned::ofPass(qint64 gatePassNumber) const
{
    return queryRows(m_db, kSelectOfPass, {gatePassNumber}, [](const QSqlQuery &q) {
        return CarriedItem{textFromSql(q.value(0)), textFromSql(q.value(1))};
    });
}

DbStatus ItemsNotReturned::clear(qint64 gatePassNumber, const QList<CarriedItem> &items,
                                 const QString &by, const QDateTime &when) const
{
    // Made again after a lost connection only when the first try surely did nothing: a second
    // try after a commit would find the items gone and say so.
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbStatus {
        // Items are removed one at a time, so a list naming the same item twice needs two matching
        // rows, or the second removal finds none.
        for (const CarriedItem &item : items) {
            const DbResult<int> removed = ItemStore::removeItem(query, gatePassNumber, item);
            if (!removed.ok())
                return removed.status();
            // Zero rows removed means the item is gone since it was shown; returning the error
            // ends the change before its cleared row or the audit entry is written.
            if (removed.value < 1)
                return DbStatus(makeError(
                    VisitStore::tr("The item %1 of gate pass %2 is no longer recorded.")
                        .arg(item.description.trimmed(), QString::number(gatePassNumber))));
            // The time is cut to whole seconds: 14:02:07.900 is stored as 14:02:07.
            if (const DbStatus noted =
                    runStatement(query, kInsertCleared,
                                 {gatePassNumber, sqlText(item.serial), sqlText(item.description),
                                  by, sqlDate(when.date()),
                                  sqlTime(QTime(when.time().hour(), when.time().minute(),
                                                when.time().second()))});
                !noted.ok())
                return noted;
        }
        // Writes one audit entry for the whole call, carrying the count: three items give "items:
        // 3", and an empty list still writes one entry with "items: 0".
        return AuditTrail(m_db).append(query,
                                       {by, AuditAction::ItemsCleared,
                                        QString::number(gatePassNumber),
                                        QStringLiteral("items: %1").arg(items.size())});
    });
}

} // namespace kest
