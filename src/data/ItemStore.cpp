/*
 * Reads and rewrites the itemdetail rows of a gate pass. itemsOf reads through the store's own
 * connection, while the static changes run on the caller's query and return the status of the
 * first statement that fails, leaving the rollback to the caller's transaction.
 */
#include "data/ItemStore.h"

#include "data/Values.h"

namespace kest {

namespace {

const QString kSelectItemsOfPass =
    QStringLiteral("select item1, item1SrNo from itemdetail where gatepass_no = ?");
const QString kDeleteItemsOfPass = QStringLiteral("delete from itemdetail where gatepass_no = ?");
const QString kInsertItem = QStringLiteral(
    "insert into itemdetail (gatepass_no, item1, item1SrNo, totNoItem) values (?, ?, ?, ?)");
const QString kDeleteReturnedItem = QStringLiteral(
    "delete from itemdetail where gatepass_no = ? and lower(trim(item1)) = lower(?)");
// NULL = ? is never true in SQL, so coalesce lets a NULL column match an empty text.
const QString kDeleteItem =
    QStringLiteral("delete from itemdetail where gatepass_no = ? and coalesce(item1, '') = ? "
                   "and coalesce(item1SrNo, '') = ?");

} // namespace

ItemStore::ItemStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QList<CarriedItem>> ItemStore::itemsOf(qint64 gatePassNumber) const
{
    return queryRows(m_db, kSelectItemsOfPass, {gatePassNumber}, [](const QSqlQuery &query) {
        return CarriedItem{textFromSql(query.value(0)), textFromSql(query.value(1))};
    });
}

DbStatus ItemStore::replaceItems(QSqlQuery &query, qint64 gatePassNumber,
                                 const QList<CarriedItem> &slots, int total)
{
    // A failure partway leaves the old rows deleted and only some new ones inserted, so this is
    // only whole inside the caller's transaction.
    if (const DbStatus deleted = runStatement(query, kDeleteItemsOfPass, {gatePassNumber});
        !deleted.ok())
        return deleted;
    for (const CarriedItem &slot : slots) {
        // Every row gets the same total: three slots with total 3 store three rows, each with
        // totNoItem 3.
        if (const DbStatus inserted = runStatement(
                query, kInsertItem,
                {gatePassNumber, sqlText(slot.serial), sqlText(slot.description), total});
            !inserted.ok())
            return inserted;
    }
    return {};
}

DbStatus ItemStore::removeReturned(QSqlQuery &query, qint64 gatePassNumber,
                                   const QStringList &serials)
{
    for (const QString &serial : serials) {
        // Skipped because an empty serial would match, and delete, every item stored without one.
        if (serial.trimmed().isEmpty())
            continue;
        // Both sides are trimmed and lowered, so " AB12 " removes a stored "ab12".
        if (const DbStatus deleted =
                runStatement(query, kDeleteReturnedItem, {gatePassNumber, serial.trimmed()});
            !deleted.ok())
            return deleted;
    }
    return {};
}

DbResult<int> ItemStore::removeItem(QSqlQuery &query, qint64 gatePassNumber,
                                    const CarriedItem &item)
{
    if (const DbStatus deleted = runStatement(
            query, kDeleteItem, {gatePassNumber, sqlText(item.serial), sqlText(item.description)});
        !deleted.ok())
        return deleted;
    // Identical duplicate rows are all removed and counted, so this can exceed 1.
    return query.numRowsAffected();
}

} // namespace kest
