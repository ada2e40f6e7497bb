#pragma once

#include <QString>
#include <QStringView>
#include <QVariantList>
#include <array>
#include <memory>
#include <vector>

class QSqlQuery;

namespace kest {

// What a column of the result grid holds, and so how its cells are kept and shown.
enum class CellKind : quint8 { Text, Number, Date, Time };

// The rows of a search, kept as typed values: texts in one shared buffer (a text repeated in
// nearby rows is kept once), telephone numbers, dates and times as numbers. A cell becomes
// text only when it is shown or exported, so a large result costs little to take and hold.
class VisitRows
{
public:
    static constexpr int kColumns = 14;
    using Kinds = std::array<CellKind, kColumns>;
    // Room for a formatted date, time or number.
    using Scratch = std::array<char16_t, 24>;

    VisitRows();
    explicit VisitRows(const Kinds &kinds);

    int rowCount() const { return m_rows; }
    // Appends the current row of a query: its first fourteen columns in the grid's order,
    // then the gate pass number when the query has one.
    void append(const QSqlQuery &query);
    // Appends one row of fourteen values (a fifteenth: the gate pass number); NULL gives an
    // empty cell.
    void append(const QVariantList &values);

    // A row cell by cell, as a database hands them over: start the row, then one call per
    // column in order. A text in a date, time or number column is read as one when it is one.
    void startRow();
    void appendNull(int column);
    void appendInteger(int column, qint64 value);
    void appendReal(int column, double value);
    void appendText(int column, QStringView text);

    // The gate pass number of a row, read with it but not shown as a column (0 when none):
    // the pass the grid's "Reprint" and "Void Pass" act on.
    qint64 passNumber(int row) const { return m_passNumbers[size_t(row)]; }
    // The gate pass number of the row just started.
    void setPassNumber(qint64 number) { m_passNumbers.back() = number; }

    // The cell as the desk shows it: dates day first, times on the 24-hour clock, NULL as the
    // empty text. A stored value that is not what its column should hold is shown as stored.
    QString text(int row, int column) const;
    // The same without allocating: the view points into these rows or into `scratch`, and is
    // valid until either changes.
    QStringView view(int row, int column, Scratch &scratch) const;
    // Orders two rows by one column (numbers, dates and times by value, texts ignoring letter
    // case, empty cells first): negative, zero or positive.
    int compare(int rowA, int rowB, int column) const;

    qsizetype bytesHeld() const;

    // The C library gives freed memory back to the system at once, so the next large search
    // would have every page of its rows faulted in afresh; this keeps up to a few hundred MiB
    // of freed memory in the process for the next result. Called once at start-up.
    static void keepFreedMemoryForReuse();

private:
    void appendValue(int column, const QVariant &value);
    void storeText(int column, QStringView text, bool typedColumn);
    QStringView storedText(qint64 cell) const;

    qint64 &cellAt(int row, int column)
    {
        return m_cellBlocks[size_t(row / kBlockRows)]
                           [size_t(row % kBlockRows) * kColumns + size_t(column)];
    }
    qint64 cellAt(int row, int column) const
    {
        return m_cellBlocks[size_t(row / kBlockRows)]
                           [size_t(row % kBlockRows) * kColumns + size_t(column)];
    }
    qint64 &newCell(int column) { return cellAt(m_rows - 1, column); }

    // Rows and texts are kept in blocks that never move, so a growing result is never copied.
    static constexpr int kBlockRows = 1024;
    static constexpr qsizetype kBlockChars = qsizetype(1) << 15;

    Kinds m_kinds;
    int m_rows = 0;
    // Per row, one number per cell: where a text is kept, or the typed value.
    std::vector<std::unique_ptr<qint64[]>> m_cellBlocks;
    // Per row: which cells are NULL, and which cells of typed columns hold a text instead.
    std::vector<quint16> m_nulls;
    std::vector<quint16> m_texts;
    std::vector<qint64> m_passNumbers;
    std::vector<std::vector<char16_t>> m_charBlocks;

    // Texts stored lately, per column, so that a repeated text is kept once.
    struct Recent
    {
        quint32 hash = 0;
        qint64 cell = -1;
    };
    static constexpr int kRecentSlots = 256;
    std::vector<Recent> m_recent;
};

} // namespace kest
