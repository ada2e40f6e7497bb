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

namespace kest {

namespace {

// A text cell: where it starts in the character buffer and how long it is.
constexpr int kLengthBits = 24;
constexpr qint64 kLengthMask = (qint64(1) << kLengthBits) - 1;

qint64 textCell(qint64 start, qsizetype length)
{
    return (start << kLengthBits) | (qint64(length) & kLengthMask);
}

int digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1; }

// Reads `count` digits at `at`; -1 when any is missing.
int digits(QStringView text, qsizetype at, int count)
{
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
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return -1;
    return packDate(year, month, day);
}

// "HH:mm:ss" or "H:mm:ss" on the 24-hour clock, also after a date ("1899-12-30 09:15:00",
// "...T09:15:00") as older files hold times; seconds since midnight, -1 otherwise.
qint64 clockTime(QStringView text)
{
    text = text.trimmed();
    const qsizetype split = std::max(text.lastIndexOf(QLatin1Char('T')), text.lastIndexOf(QLatin1Char(' ')));
    if (split >= 0)
        text = text.mid(split + 1);
    const int hourDigits = text.size() > 1 && text.at(1) == QLatin1Char(':') ? 1 : 2;
    const int hour = digits(text, 0, hourDigits);
    if (hour < 0 || text.size() < hourDigits + 6 || text.at(hourDigits) != QLatin1Char(':')
        || text.at(hourDigits + 3) != QLatin1Char(':'))
        return -1;
    const int minute = digits(text, hourDigits + 1, 2);
    const int second = digits(text, hourDigits + 4, 2);
    if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    return qint64(hour) * 3600 + minute * 60 + second;
}

// Writes `value` as `width` digits, zeros in front, ending at `end`.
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
    putDigits(out + 2, seconds / 3600, 2);
    out[2] = u':';
    putDigits(out + 5, seconds / 60 % 60, 2);
    out[5] = u':';
    putDigits(out + 8, seconds % 60, 2);
    return QStringView(out, 8);
}

QStringView formatNumber(qint64 number, VisitRows::Scratch &scratch)
{
    char16_t *end = scratch.data() + scratch.size();
    char16_t *out = end;
    const bool negative = number < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(number) : quint64(number);
    do {
        *--out = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--out = u'-';
    return QStringView(out, end - out);
}

const QString &stringOf(const QVariant &value)
{
    return *static_cast<const QString *>(value.constData());
}

} // namespace

VisitRows::VisitRows()
    : VisitRows(Kinds{})
{
}

VisitRows::VisitRows(const Kinds &kinds)
    : m_kinds(kinds)
    , m_recent(size_t(kColumns) * kRecentSlots)
{
}

void VisitRows::reserve(int rows)
{
    m_cells.reserve(size_t(rows) * kColumns);
    m_nulls.reserve(size_t(rows));
    m_texts.reserve(size_t(rows));
}

void VisitRows::append(const QSqlQuery &query)
{
    m_nulls.push_back(0);
    m_texts.push_back(0);
    for (int column = 0; column < kColumns; ++column)
        appendValue(column, query.value(column));
}

void VisitRows::append(const QVariantList &values)
{
    m_nulls.push_back(0);
    m_texts.push_back(0);
    for (int column = 0; column < kColumns; ++column)
        appendValue(column, column < values.size() ? values.at(column) : QVariant());
}

void VisitRows::appendValue(int column, const QVariant &value)
{
    if (value.isNull()) {
        m_nulls.back() |= quint16(1u << column);
        m_cells.push_back(0);
        return;
    }
    const int type = value.typeId();
    const bool isString = type == QMetaType::QString;
    switch (m_kinds[column]) {
    case CellKind::Text:
        if (isString)
            appendText(column, stringOf(value), false);
        else
            appendText(column, value.toString(), false);
        return;
    case CellKind::Number:
        if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong
            || type == QMetaType::UInt) {
            m_cells.push_back(value.toLongLong());
            return;
        }
        // A number stored as a real (older SQLite files) still reads as digits.
        if (type == QMetaType::Double && std::isfinite(value.toDouble())
            && std::fabs(value.toDouble()) < 9e18) {
            m_cells.push_back(std::llround(value.toDouble()));
            return;
        }
        break;
    case CellKind::Date:
        if (isString) {
            if (const qint64 date = isoDate(stringOf(value)); date >= 0) {
                m_cells.push_back(date);
                return;
            }
        } else if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
            const QDate date = type == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
            if (date.isValid() && date.year() > 0 && date.year() <= 9999) {
                m_cells.push_back(packDate(date.year(), date.month(), date.day()));
                return;
            }
        }
        break;
    case CellKind::Time:
        if (isString) {
            if (const qint64 seconds = clockTime(stringOf(value)); seconds >= 0) {
                m_cells.push_back(seconds);
                return;
            }
        } else if (type == QMetaType::QTime || type == QMetaType::QDateTime) {
            const QTime time = type == QMetaType::QTime ? value.toTime() : value.toDateTime().time();
            if (time.isValid()) {
                m_cells.push_back(time.msecsSinceStartOfDay() / 1000);
                return;
            }
        }
        break;
    }
    appendText(column, isString ? stringOf(value) : value.toString(), true);
}

void VisitRows::appendText(int column, QStringView text, bool typedColumn)
{
    if (typedColumn)
        m_texts.back() |= quint16(1u << column);
    if (text.isEmpty()) {
        m_cells.push_back(0);
        return;
    }
    const size_t hash = qHash(text);
    Recent &recent = m_recent[size_t(column) * kRecentSlots + (hash % kRecentSlots)];
    if (recent.cell >= 0 && recent.hash == hash && storedText(recent.cell) == text) {
        m_cells.push_back(recent.cell);
        return;
    }
    const qint64 start = qint64(m_chars.size());
    const qsizetype length = std::min<qsizetype>(text.size(), kLengthMask);
    m_chars.insert(m_chars.end(), reinterpret_cast<const char16_t *>(text.data()),
                   reinterpret_cast<const char16_t *>(text.data()) + length);
    recent.hash = hash;
    recent.cell = textCell(start, length);
    m_cells.push_back(recent.cell);
}

QStringView VisitRows::storedText(qint64 cell) const
{
    const qsizetype length = qsizetype(cell & kLengthMask);
    if (length == 0)
        return {};
    return QStringView(m_chars.data() + (cell >> kLengthBits), length);
}

QStringView VisitRows::view(int row, int column, Scratch &scratch) const
{
    if (m_nulls[size_t(row)] & (1u << column))
        return {};
    const qint64 cell = m_cells[size_t(row) * kColumns + size_t(column)];
    const CellKind kind = m_kinds[column];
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
    return view(row, column, scratch).toString();
}

int VisitRows::compare(int rowA, int rowB, int column) const
{
    const quint16 bit = quint16(1u << column);
    const bool nullA = m_nulls[size_t(rowA)] & bit;
    const bool nullB = m_nulls[size_t(rowB)] & bit;
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    const bool textA = m_kinds[column] == CellKind::Text || (m_texts[size_t(rowA)] & bit);
    const bool textB = m_kinds[column] == CellKind::Text || (m_texts[size_t(rowB)] & bit);
    if (!textA && !textB) {
        const qint64 a = m_cells[size_t(rowA) * kColumns + size_t(column)];
        const qint64 b = m_cells[size_t(rowB) * kColumns + size_t(column)];
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    Scratch scratchA;
    Scratch scratchB;
    return view(rowA, column, scratchA).compare(view(rowB, column, scratchB), Qt::CaseInsensitive);
}

qsizetype VisitRows::bytesHeld() const
{
    return qsizetype(m_cells.capacity() * sizeof(qint64) + m_nulls.capacity() * sizeof(quint16)
                     + m_texts.capacity() * sizeof(quint16) + m_chars.capacity() * sizeof(char16_t)
                     + m_recent.capacity() * sizeof(Recent));
}

} // namespace kest
