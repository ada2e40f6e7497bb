/*
 * Converts between texts and the numbers, dates and times the desk works with, and between those
 * values and what statements bind and return. The number readers differ in what they accept:
 * leadingNumber takes a numeric prefix, isNumeric a whole decimal or exponent form,
 * typedPassNumber bare digits. Dates and times are written as fixed-width ISO text, an invalid one
 * as a NULL typed as text, and read back from whichever date, time or text value the driver
 * returns.
 */
#include "data/Values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace kest {

qint64 leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // While value stays at or below this limit, value * 10 + 9 stays below the qint64 maximum;
    // twenty nines thus read as eighteen nines, the first value over the limit.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 9;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (value > limit)
            break; // more digits than any stored number has; keep what fits
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

bool isNumeric(QStringView text)
{
    // Digits with an optional point and fraction, or a point then digits, then an optional
    // exponent: "1." and ".5" match, "." alone does not.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text.toString()).hasMatch();
}

std::optional<qint64> typedPassNumber(QStringView text)
{
    const QStringView digits = text.trimmed();
    // Eighteen digits always fit in a qint64, whose maximum has nineteen, so the conversion below
    // cannot overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return digits.toLongLong();
}

QString formatDate(const QDate &date, const QString &form) { return date.toString(form); }

QString formatTime(const QTime &time) { return time.toString(kTimeForm); }

QDate parseDayFirstDate(const QString &text)
{
    static const QRegularExpression dayFirst(
        QStringLiteral("^\\s*(\\d{1,2})[-/](\\d{1,2})[-/](\\d{4})\\s*$"));
    const auto match = dayFirst.match(text);
    if (!match.hasMatch())
        return {};
    // Day and month are captured first and second; an impossible day such as 31-02-2026 gives an
    // invalid date.
    return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
}

QTime parseTime(const QString &text)
{
    QTime time = QTime::fromString(text.trimmed(), kTimeForm);
    // The fallback accepts a one-digit hour, as in 9:15:00.
    if (!time.isValid())
        time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
    return time;
}

QVariant sqlDate(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Four digits fit years up to 9999; a negative or larger year takes Qt's ISO form. 2 March
    // 2026 becomes "2026-03-02".
    if (year < 0 || year > 9999)
        return date.toString(Qt::ISODate);
    // Written digit by digit: this runs for every date of an import.
    char16_t text[10] = {char16_t(u'0' + year / 1000),
                         char16_t(u'0' + year / 100 % 10),
                         char16_t(u'0' + year / 10 % 10),
                         char16_t(u'0' + year % 10),
                         u'-',
                         char16_t(u'0' + month / 10),
                         char16_t(u'0' + month % 10),
                         u'-',
                         char16_t(u'0' + day / 10),
                         char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QVariant sqlTime(const QTime &time)
{
    if (!time.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    // kTimeForm, written digit by digit.
    const int hour = time.hour();
    const int minute = time.minute();
    const int second = time.second();
    // Milliseconds are dropped: 09:05:07.500 becomes "09:05:07".
    char16_t text[8] = {char16_t(u'0' + hour / 10),   char16_t(u'0' + hour % 10),   u':',
                        char16_t(u'0' + minute / 10), char16_t(u'0' + minute % 10), u':',
                        char16_t(u'0' + second / 10), char16_t(u'0' + second % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

QDate dateFromSql(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // The first ten characters are the date of a text holding a date and time, as in "2026-03-02
    // 09:15:00".
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QTime timeFromSql(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    // A full date and time ("1899-12-30 09:15:00", ISO "...T09:15:00") carries the time last.
    QString text = value.toString().trimmed();
    // The later of the two separators wins; with neither, the whole text is kept, and left(8)
    // drops any fraction such as ".000".
    const qsizetype split =
        std::max(text.lastIndexOf(QLatin1Char('T')), text.lastIndexOf(QLatin1Char(' ')));
    if (split >= 0)
        text = text.mid(split + 1);
    return parseTime(text.left(8));
}

QString textFromSql(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

QVariant nullableText(const QString &text)
{
    // Only a null text becomes NULL; an empty but non-null text is bound as the empty text.
    if (text.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return text;
}

QString sqlText(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

namespace {

// Unicode's control characters (category Cc) are exactly U+0000 to U+001F and U+007F to U+009F.
bool isControlCharacter(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

qsizetype controlCharacterAt(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isControlCharacter(text.at(i).unicode()))
            return i;
    }
    return -1;
}

qsizetype refusedCharacterAt(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tab, CR and LF pass here though controlCharacterAt reports them: "a", ESC, "b" gives 1.
        if (isControlCharacter(c) && c != u'\t' && c != u'\r' && c != u'\n')
            return i;
    }
    return -1;
}

QString characterCode(QChar character)
{
    // Four hexadecimal digits, upper-cased: ESC gives "U+001B".
    return QStringLiteral("U+%1").arg(character.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString telephoneFromSql(const QVariant &value)
{
    if (value.isNull())
        return {};
    // A stored text is the number as typed, leading zeros included.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return value.toString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'f', 0);
    bool whole = false;
    const qint64 number = value.toLongLong(&whole);
    // A value that does not convert to a whole number falls back to its own text.
    return whole ? QString::number(number) : value.toString();
}

} // namespace kest
