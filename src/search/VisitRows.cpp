/*
 * Stores each search row as fourteen 64-bit cells plus per-row bit masks, and turns cells back
 * into text only when view, text or compare need it. Values come in through append, or through
 * startRow followed by the per-cell calls. Each column's CellKind decides whether a value is kept
 * as its number, a packed yyyymmdd date, seconds since midnight, or a text. Texts are copied into
 * large character blocks, and the cell holds a packed block index, offset and length. A per-column
 * table of recently stored texts lets a repeated text share one copy. Cells of a typed column that
 * do not parse are kept as text and flagged in m_texts.
 */
#include "search/VisitRows.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kest {

namespace {

// A text cell: its block of characters, where it starts in the block and how long it is.
constexpr int kLengthBits = 24;
// A text cell packs its length in the low 24 bits, its offset in the block in the next 16, and the
// block index above them.
constexpr int kOffsetBits = 16;
constexpr qint64 kLengthMask = (qint64(1) << kLengthBits) - 1;
constexpr qint64 kOffsetMask = (qint64(1) << kOffsetBits) - 1;

// Example: block 2, offset 5, length 3 gives (2 << 40) | (5 << 24) | 3.
qint64 textCell(size_t block, qsizetype offset, qsizetype length)
{
    return (qint64(block) << (kLengthBits + kOffsetBits)) | (qint64(offset) << kLengthBits)
        | (qint64(length) & kLengthMask);
}

int digit(QChar c)
{
    // Only ASCII digits count; any other character gives -1.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1;
}

// Reads `count` digits at `at`; -1 when any is missing.
int digits(QStringView text, qsizetype at, int count)
{
    // A text too short for the count fails before any character is read.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = digit(text.at(at + i));
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// A date kept as yyyymmdd, so it is ordered and shown without a calendar.
qint64 packDate(int year, int month, int day) { return qint64(year) * 10000 + month * 100 + day; }

// ISO "yyyy-MM-dd", as SQLite keeps dates (a time after it is ignored); -1 otherwise.
qint64 isoDate(QStringView text)
{
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return -1;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    // QDate::isValid rejects a month 13 or a day 31 in a 30-day month, so impossible dates stay
    // texts.
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return -1;
    return packDate(year, month, day);
}

// "HH:mm:ss" or "H:mm:ss" on the 24-hour clock, also after a date ("1899-12-30 09:15:00",
// "...T09:15:00") as older files hold times; seconds since midnight, -1 otherwise.
qint64 clockTime(QStringView text)
{
    text = text.trimmed();
    // Whatever follows the last 'T' or blank is taken as the time, so a date before it is dropped;
    // with neither, the whole text is read.
    const qsizetype split =
        std::max(text.lastIndexOf(QLatin1Char('T')), text.lastIndexOf(QLatin1Char(' ')));
    if (split >= 0)
        text = text.mid(split + 1);
    // A colon in second place means a one-digit hour: in "9:15:00" the minutes start at 2 and the
    // seconds at 5.
    const int hourDigits = text.size() > 1 && text.at(1) == QLatin1Char(':') ? 1 : 2;
    const int hour = digits(text, 0, hourDigits);
    // Characters after the seconds are not checked, so a trailing fraction such as ".5" is
    // ignored.
    if (hour < 0 || text.size() < hourDigits + 6 || text.at(hourDigits) != QLatin1Char(':')
        || text.at(hourDigits + 3) != QLatin1Char(':'))
        return -1;
    const int minute = digits(text, hourDigits + 1, 2);
    const int second = digits(text, hourDigits + 4, 2);
    if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    // Example: 09:15:00 gives 9 * 3600 + 15 * 60 + 0 = 33300.
    return qint64(hour) * 3600 + minute * 60 + second;
}

// Writes `value` as `width` digits, zeros in front, ending at `end`.
// The value of a text of plain digits that reads back the same ("0", "9812345678"), else -1:
// a leading zero, a sign, blanks or more digits than a number holds keep it a text.
qint64 plainNumber(QStringView text)
{
    // Up to 18 digits always fit a qint64, so the loop cannot overflow. A leading zero would be
    // lost if the number were shown back, so such texts stay texts.
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return -1;
    qint64 value = 0;
    for (const QChar c : text) {
        const int d = digit(c);
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// Writes backwards from end and pads with zeros: 7 with width 2 gives "07".
void putDigits(char16_t *end, qint64 value, int width)
{
    for (int i = 1; i <= width; ++i) {
        end[-i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

QStringView formatDate(qint64 packed, VisitRows::Scratch &scratch)
{
    // dd-MM-yyyy
    char16_t *out = scratch.data();
    // Example: packed 20010203 gives day 03, month 02 and year 2001, written "03-02-2001".
    putDigits(out + 2, packed % 100, 2);
    out[2] = u'-';
    putDigits(out + 5, packed / 100 % 100, 2);
    out[5] = u'-';
    putDigits(out + 10, packed / 10000, 4);
    return QStringView(out, 10);
}

QStringView formatTime(qint64 seconds, VisitRows::Scratch &scratch)
{
    // HH:mm:ss
    char16_t *out = scratch.data();
    // Example: 33300 seconds gives 09, 15 and 00, written "09:15:00".
    putDigits(out + 2, seconds / 3600, 2);
    out[2] = u':';
    putDigits(out + 5, seconds / 60 % 60, 2);
    out[5] = u':';
    putDigits(out + 8, seconds % 60, 2);
    return QStringView(out, 8);
}

QStringView formatNumber(qint64 number, VisitRows::Scratch &scratch)
{
    // Digits are written backwards from the buffer's end; 24 characters hold the 19 digits and the
    // sign of any qint64.
    char16_t *end = scratch.data() + scratch.size();
    char16_t *out = end;
    const bool negative = number < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative qint64 negates
    // without overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(number) : quint64(number);
    do {
        *--out = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--out = u'-';
    return QStringView(out, end - out);
}

} // namespace

VisitRows::VisitRows()
    : VisitRows(Kinds{})
{
}

// Each column gets kRecentSlots slots, all starting with cell -1, which marks them empty.
VisitRows::VisitRows(const Kinds &kinds)
    : m_kinds(kinds)
    , m_recent(size_t(kColumns) * kRecentSlots)
{
}

void VisitRows::startRow()
{
    // A new block of 1024 rows is allocated uninitialised. Every column of the new row must then
    // be written by one append call each before the row is read.
    if (m_rows % kBlockRows == 0)
        m_cellBlocks.push_back(
            std::make_unique_for_overwrite<qint64[]>(size_t(kBlockRows) * kColumns));
    ++m_rows;
    // Per-row masks start clear, and the pass number starts at 0 until set.
    m_nulls.push_back(0);
    m_texts.push_back(0);
    m_passNumbers.push_back(0);
}

void VisitRows::append(const QSqlQuery &query)
{
    startRow();
    for (int column = 0; column < kColumns; ++column)
        appendValue(column, query.value(column));
    // The value after the fourteen columns is the pass number; a query without it gives an invalid
    // QVariant, which converts to 0.
    m_passNumbers.back() = query.value(kColumns).toLongLong();
}

void VisitRows::append(const QVariantList &values)
{
    startRow();
    // Values missing from a short list count as NULL.
    for (int column = 0; column < kColumns; ++column)
        appendValue(column, column < values.size() ? values.at(column) : QVariant());
    m_passNumbers.back() = values.value(kColumns).toLongLong();
}

void VisitRows::appendNull(int column)
{
    // One bit per column; fourteen columns fit the 16-bit mask.
    m_nulls.back() |= quint16(1u << column);
    // The cell is zeroed so the block holds no unset value, even though view and compare test the
    // NULL bit first.
    newCell(column) = (0);
}

void VisitRows::appendInteger(int column, qint64 value)
{
    // Only a Number column keeps the integer as it is. Elsewhere it is formatted to digits and
    // stored as a text, flagged unless the column is Text.
    if (m_kinds[column] == CellKind::Number) {
        newCell(column) = (value);
        return;
    }
    Scratch scratch;
    storeText(column, formatNumber(value, scratch), m_kinds[column] != CellKind::Text);
}

void VisitRows::appendReal(int column, double value)
{
    // A number stored as a real (older SQLite files) still reads as digits.
    if (m_kinds[column] == CellKind::Number && std::isfinite(value) && std::fabs(value) < 9e18) {
        newCell(column) = (std::llround(value));
        return;
    }
    storeText(column, QString::number(value), m_kinds[column] != CellKind::Text);
}

void VisitRows::appendText(int column, QStringView text)
{
    switch (m_kinds[column]) {
    case CellKind::Text:
        storeText(column, text, false);
        return;
    case CellKind::Number:
        // Telephone numbers are stored as texts; plain digits without a leading zero are kept
        // as their number (they show the same), the others as the text.
        if (const qint64 number = plainNumber(text); number >= 0) {
            newCell(column) = (number);
            return;
        }
        break;
    case CellKind::Date:
        if (const qint64 date = isoDate(text); date >= 0) {
            newCell(column) = (date);
            return;
        }
        break;
    case CellKind::Time:
        if (const qint64 seconds = clockTime(text); seconds >= 0) {
            newCell(column) = (seconds);
            return;
        }
        break;
    }
    // A text in a typed column that did not parse ends here, flagged so that view shows it as
    // stored.
    storeText(column, text, true);
}

void VisitRows::appendValue(int column, const QVariant &value)
{
    if (value.isNull()) {
        appendNull(column);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        // Strings skip the QVariant conversion: the QString is read in place.
        appendText(column, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        appendInteger(column, value.toLongLong());
        return;
    case QMetaType::Double:
        appendReal(column, value.toDouble());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // A date in a column of another kind, or outside the years 1 to 9999, falls through to its
        // text.
        if (m_kinds[column] == CellKind::Date) {
            const QDate date =
                value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
            if (date.isValid() && date.year() > 0 && date.year() <= 9999) {
                newCell(column) = (packDate(date.year(), date.month(), date.day()));
                return;
            }
        }
        break;
    case QMetaType::QTime:
        if (m_kinds[column] == CellKind::Time && value.toTime().isValid()) {
            // Milliseconds are cut off to whole seconds.
            newCell(column) = (value.toTime().msecsSinceStartOfDay() / 1000);
            return;
        }
        break;
    default:
        break;
    }
    // All other types, and values a typed column could not take, go through appendText, which may
    // still parse the text.
    appendText(column, value.toString());
}

void VisitRows::storeText(int column, QStringView text, bool typedColumn)
{
    if (typedColumn)
        m_texts.back() |= quint16(1u << column);
    if (text.isEmpty()) {
        newCell(column) = (0);
        return;
    }
    // The hash picks one of this column's 256 slots. A slot remembers only the last text stored
    // through it, so a repeat is found only if no other text has replaced it.
    const auto hash = quint32(qHash(text));
    Recent &recent = m_recent[size_t(column) * kRecentSlots + (hash % kRecentSlots)];
    // The stored characters are compared as well, since two texts can share a hash.
    if (recent.cell >= 0 && recent.hash == hash && storedText(recent.cell) == text) {
        newCell(column) = recent.cell;
        return;
    }
    // Texts are cut to the 24-bit length limit.
    const qsizetype length = std::min<qsizetype>(text.size(), kLengthMask);
    // A new block opens when the text would not fit the current block's reserved room, so no block
    // reallocates and views into earlier texts stay valid.
    if (m_charBlocks.empty()
        || m_charBlocks.back().size() + size_t(length) > m_charBlocks.back().capacity()) {
        m_charBlocks.emplace_back();
        // A text longer than the usual block size gets a block of its own size.
        m_charBlocks.back().reserve(size_t(std::max(length, kBlockChars)));
    }
    std::vector<char16_t> &block = m_charBlocks.back();
    const qsizetype offset = qsizetype(block.size());
    block.insert(block.end(), reinterpret_cast<const char16_t *>(text.data()),
                 reinterpret_cast<const char16_t *>(text.data()) + length);
    recent.hash = hash;
    recent.cell = textCell(m_charBlocks.size() - 1, offset, length);
    newCell(column) = recent.cell;
}

QStringView VisitRows::storedText(qint64 cell) const
{
    const qsizetype length = qsizetype(cell & kLengthMask);
    // Length 0 covers the empty text and a zeroed cell, and no block is touched, so an empty
    // m_charBlocks is never indexed.
    if (length == 0)
        return {};
    const auto &block = m_charBlocks[size_t(cell >> (kLengthBits + kOffsetBits))];
    return QStringView(block.data() + ((cell >> kLengthBits) & kOffsetMask), length);
}

QStringView VisitRows::view(int row, int column, Scratch &scratch) const
{
    if (m_nulls[size_t(row)] & (1u << column))
        return {};
    const qint64 cell = cellAt(row, column);
    const CellKind kind = m_kinds[column];
    // Text columns and flagged texts in typed columns read the character blocks; the others format
    // their number into scratch.
    if (kind == CellKind::Text || (m_texts[size_t(row)] & (1u << column)))
        return storedText(cell);
    switch (kind) {
    case CellKind::Number:
        return formatNumber(cell, scratch);
    case CellKind::Date:
        return formatDate(cell, scratch);
    case CellKind::Time:
        return formatTime(cell, scratch);
    case CellKind::Text:
        break;
    }
    return storedText(cell);
}

QString VisitRows::text(int row, int column) const
{
    Scratch scratch;
    // toString copies, as the view may point into the local scratch.
    return view(row, column, scratch).toString();
}

int VisitRows::compare(int rowA, int rowB, int column) const
{
    const quint16 bit = quint16(1u << column);
    const bool nullA = m_nulls[size_t(rowA)] & bit;
    const bool nullB = m_nulls[size_t(rowB)] & bit;
    // NULLs sort first: NULL against a value gives -1, a value against NULL gives 1, and two NULLs
    // give 0.
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    const bool textA = m_kinds[column] == CellKind::Text || (m_texts[size_t(rowA)] & bit);
    const bool textB = m_kinds[column] == CellKind::Text || (m_texts[size_t(rowB)] & bit);
    // Raw numbers are compared only when both cells hold typed values; packed dates order
    // correctly because yyyymmdd grows with the date.
    if (!textA && !textB) {
        const qint64 a = cellAt(rowA, column);
        const qint64 b = cellAt(rowB, column);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    Scratch scratchA;
    Scratch scratchB;
    // Otherwise both are compared as shown text, ignoring case, so a stray text in a number column
    // is compared with the other cell's digits.
    return view(rowA, column, scratchA).compare(view(rowB, column, scratchB), Qt::CaseInsensitive);
}

void VisitRows::keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    // 256 MiB.
    constexpr int kKeptBytes = 256 << 20;
    // glibc then returns freed memory at the top of the heap to the system only when more than
    // this is free.
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

qsizetype VisitRows::bytesHeld() const
{
    // Counts reserved capacity, not used size: whole cell blocks are counted even when only partly
    // filled.
    qsizetype bytes =
        qsizetype(m_cellBlocks.size()) * kBlockRows * kColumns * qsizetype(sizeof(qint64))
        + qsizetype(m_passNumbers.capacity() * sizeof(qint64))
        + qsizetype((m_nulls.capacity() + m_texts.capacity()) * sizeof(quint16)
                    + m_recent.capacity() * sizeof(Recent));
    for (const auto &block : m_charBlocks)
        bytes += qsizetype(block.capacity() * sizeof(char16_t));
    return bytes;
}

} // namespace kest
