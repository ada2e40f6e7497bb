#pragma once

#include <QString>
#include <QStringView>
#include <QVariantList>
#include <array>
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

    int rowCount() const { return int(m_cells.size() / kColumns); }
    // Appends the current row of a query: its first fourteen columns in the grid's order.
    void append(const QSqlQuery &query);
    // Appends one row of fourteen values; NULL gives an empty cell.
    void append(const QVariantList &values);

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
    void reserve(int rows);

private:
    void appendValue(int column, const QVariant &value);
    void appendText(int column, QStringView text, bool typedColumn);
    QStringView storedText(qint64 cell) const;

    Kinds m_kinds;
    // Row after row, one number per cell: a text's place in m_chars, or the typed value.
    std::vector<qint64> m_cells;
    // Per row: which cells are NULL, and which cells of typed columns hold a text instead.
    std::vector<quint16> m_nulls;
    std::vector<quint16> m_texts;
    std::vector<char16_t> m_chars;

    // Texts stored lately, per column, so that a repeated text is kept once.
    struct Recent
    {
        size_t hash = 0;
        qint64 cell = -1;
    };
    static constexpr int kRecentSlots = 64;
    std::vector<Recent> m_recent;
};

} // namespace kest
