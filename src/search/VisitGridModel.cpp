/*
 * Serves a search's rows to a Qt item view as a flat table. It reads further rows from the
 * result's open cursor only when the view scrolls near the end, or when sorting or export needs
 * every row. fetchRows appends to the stored rows first and announces them afterwards, so
 * m_shownRows trails the stored count while a read is under way. A sort never moves stored rows:
 * it writes a permutation into m_order, and storedRow maps each shown row through it. Blanking
 * empties what data, headers and the CSV show, and drops the cursor.
 */
#include "search/VisitGridModel.h"

#include "search/CsvExport.h"

#include <algorithm>
#include <numeric>

namespace kest {

VisitGridModel::VisitGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void VisitGridModel::setResult(SearchResult result)
{
    // The reset brackets every field change so the view never reads a half-replaced result; any
    // earlier sort order and blanking go with it.
    beginResetModel();
    m_result = std::move(result);
    m_shownRows = m_result.rowCount();
    m_order.clear();
    m_blank = false;
    endResetModel();
}

void VisitGridModel::clearTexts()
{
    // Blanking twice sends no second round of change signals.
    if (m_blank)
        return;
    m_blank = true;
    // A blanked grid reads no more rows: the statement lets go of the database.
    m_result.rest.reset();
    // With no columns, columnCount() - 1 would be -1, which is no section range.
    if (columnCount() == 0)
        return;
    // Row and column counts stay the same, so change signals are enough and no reset is needed.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int VisitGridModel::rowCount(const QModelIndex &parent) const
{
    // Counts m_shownRows, not the stored rows, so the view never asks for a row it has not been
    // told of.
    return parent.isValid() ? 0 : m_shownRows;
}

int VisitGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_result.columnCount();
}

QVariant VisitGridModel::data(const QModelIndex &index, int role) const
{
    // Tooltips give the same text as the cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (m_blank)
        return QString();
    return m_result.rows.text(storedRow(index.row()), index.column());
}

QVariant VisitGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return m_blank ? QString() : m_result.headings.at(section);
}

Qt::ItemFlags VisitGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool VisitGridModel::canFetchMore(const QModelIndex &parent) const
{
    // True while the cursor is kept; fetchRows drops it at the end of the result and clearTexts
    // drops it on blanking.
    return !parent.isValid() && m_result.rest != nullptr;
}

void VisitGridModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        fetchRows(kFetchRows);
}

bool VisitGridModel::fetchRows(int maxRows)
{
    // Callers check canFetchMore first, so rest is non-null here.
    VisitCursor &rest = *m_result.rest;
    const int before = rowCount();
    // The cursor reads into the rows the model holds; the view learns of them afterwards.
    const bool read = rest.fetch(maxRows, m_result.rows);
    const int after = m_result.rowCount();
    // The error is copied out before the reset below lets go of the cursor.
    const QSqlError error = rest.error();
    if (rest.atEnd())
        m_result.rest.reset();
    // Rows read before a failure are still announced, so a failed read keeps what it got.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_shownRows = after;
        // After a sort, new rows go to the end in read order: m_order [2,0,1] with two more rows
        // becomes [2,0,1,3,4]. An empty m_order already means read order, so it stays empty.
        if (!m_order.empty()) {
            for (int row = before; row < after; ++row)
                m_order.push_back(row);
        }
        endInsertRows();
    }
    if (!read)
        Q_EMIT fetchFailed(error.text());
    return read;
}

bool VisitGridModel::fetchAll()
{
    // In large steps, so the view is told of new rows a few hundred times at most.
    while (canFetchMore()) {
        // The step grows with the rows held. From 100 rows it reads 2000, then 2100, then 4200, so
        // the number of steps grows with the logarithm of the row count.
        if (!fetchRows(std::max(kFetchRows, rowCount())))
            return false;
    }
    return true;
}

void VisitGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || m_blank)
        return;
    // Its result is not checked: if reading fails, the rows read so far are sorted.
    fetchAll();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // These indexes still refer to shown rows under the old order; oldOrder maps them to stored
    // rows before m_order is replaced.
    const QModelIndexList before = persistentIndexList();
    const std::vector<int> oldOrder = m_order;
    const auto count = size_t(rowCount());
    std::vector<int> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0);
    const VisitRows &rows = m_result.rows;
    // The sort is stable over stored row numbers, so equal cells keep the search's order, not the
    // previous sort's.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int compared = rows.compare(a, b, column);
        // Descending flips the comparison rather than reversing the result, so ties still keep
        // read order and empty cells come last.
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    // Where each stored row was shown before and is shown now, for the view's selection.
    std::vector<int> shownAt(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        shownAt[size_t(sorted[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int stored = oldOrder.empty() ? index.row() : oldOrder[size_t(index.row())];
        after << this->index(shownAt[size_t(stored)], index.column());
    }
    m_order = std::move(sorted);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool VisitGridModel::writeCsv(QIODevice &device)
{
    CsvWriter csv(device);
    const int columns = columnCount();
    for (int column = 0; column < columns; ++column)
        csv.field(headerData(column, Qt::Horizontal).toString());
    csv.endLine();

    VisitRows::Scratch scratch;
    int row = 0;
    while (true) {
        // rowCount is read again on each pass because fetchRows below adds rows; row carries on
        // from where the last pass ended.
        for (const int rows = rowCount(); row < rows; ++row) {
            const int stored = storedRow(row);
            for (int column = 0; column < columns; ++column) {
                if (m_blank) {
                    csv.field(QString());
                    continue;
                }
                // The rows' own characters, encoded straight into the file's buffer.
                csv.field(m_result.rows.view(stored, column, scratch));
            }
            csv.endLine();
            // Checked after every line so a failing device stops the export early.
            if (!csv.ok())
                return false;
        }
        if (!canFetchMore())
            break;
        // Steps ten times larger than scrolling's. The rows read are also announced to the view.
        if (!fetchRows(kFetchRows * 10))
            return false;
    }
    return csv.finish();
}

} // namespace kest
