#pragma once

#include "search/VisitSearch.h"

#include <QAbstractTableModel>

#include <vector>

class QIODevice;

namespace kest {

// The rows of the last search for the result grid. The search hands over its first rows and
// its open statement; further rows are read as the grid scrolls towards them, so the first
// rows of a large result show at once. Cells are kept typed and made text only when painted.
class VisitGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Rows a search reads before the grid shows them, and rows read per step after that.
    static constexpr int kFirstRows = 100;
    static constexpr int kFetchRows = 2000;

    explicit VisitGridModel(QObject *parent = nullptr);

    // Replaces whatever the grid showed by the rows and headings of a search.
    void setResult(SearchResult result);
    // Empties every cell, the headings included; the rows and columns stay.
    void clearTexts();
    bool isBlank() const { return m_blank; }

    // Reads every row still to come, as sorting and export need them all. False when reading
    // failed (fetchFailed() has then been sent).
    bool fetchAll();
    // Writes the headings and every row as the grid shows them, reading the rows still to come
    // as it goes. False when reading or writing failed.
    bool writeCsv(QIODevice &device);

    // The gate pass number of a row as shown (0 when it has none).
    qint64 passNumber(int row) const { return m_result.rows.passNumber(storedRow(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Orders every row of the result (all are read first); equal cells keep the search's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // Reading more rows failed; the rows read before stay.
    void fetchFailed(const QString &error);

private:
    bool fetchRows(int maxRows);
    int storedRow(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }

    SearchResult m_result;
    // The rows in the order shown after a sort; empty while they are in the search's order.
    std::vector<int> m_order;
    // Rows the view has been told of: rows read into m_result are announced after reading.
    int m_shownRows = 0;
    bool m_blank = false;
};

} // namespace kest
