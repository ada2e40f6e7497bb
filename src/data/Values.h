#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>
#include <optional>

namespace kest {

// The leading numeric value of a text: blanks before it are skipped, an optional sign and the
// digits that follow count, the rest is ignored. "12ab" gives 12, "ab" and "" give 0.
qint64 leadingNumber(QStringView text);

// True when the whole text reads as one number (blanks around it allowed): "12", " 0001 ",
// "-3", "1.5", "2e3". Empty text, "A1" and "1 2" are not numbers.
bool isNumeric(QStringView text);

// A gate pass number as typed: digits only (at most 18, so that it fits), blanks around them
// allowed. Nothing for any other text, a sign included.
std::optional<qint64> typedPassNumber(QStringView text);

// The date and time forms the desk shows.
namespace DateForm {
inline const QString DayMonthYearHyphen = QStringLiteral("dd-MM-yyyy"); // 02-03-2026
inline const QString DayMonthYearSlash = QStringLiteral("dd/MM/yyyy"); // 02/03/2026
inline const QString MonthDayYearHyphen = QStringLiteral("MM-dd-yyyy"); // 03-02-2026
inline const QString MonthDayYearSlash = QStringLiteral("MM/dd/yyyy"); // 03/02/2026
} // namespace DateForm
inline const QString kTimeForm = QStringLiteral("HH:mm:ss"); // 14:05:09, 24-hour

QString formatDate(const QDate &date, const QString &form);
QString formatTime(const QTime &time);
// Reads a date shown day first, with hyphens or slashes ("02-03-2026", "2/3/2026").
QDate parseDayFirstDate(const QString &text);
QTime parseTime(const QString &text);

// How dates and times are bound into statements and read back: ISO text in SQLite,
// date and time values in PostgreSQL; both accept and return these forms.
QVariant sqlDate(const QDate &date);
QVariant sqlTime(const QTime &time);
QDate dateFromSql(const QVariant &value);
QTime timeFromSql(const QVariant &value);
// A stored text, NULL read as the empty text.
QString textFromSql(const QVariant &value);
// A text for a NULL-able column: NULL stays NULL, anything else its text.
QVariant nullableText(const QString &text);
// A typed text as bound into a statement: an empty field is the empty text, never NULL (a null
// QString would be bound as NULL and match nothing).
QString sqlText(const QString &text);
// Where a text holds a character the desk never stores: a control character other than tab,
// carriage return and line feed (NUL, ESC, DEL, ...), which no key puts in a field and some
// databases cannot keep. -1 when it holds none.
qsizetype refusedCharacterAt(QStringView text);
// Where a text holds any control character, tab and line breaks included; -1 when none.
qsizetype controlCharacterAt(QStringView text);
// "U+001B": how a refused character is named in a message.
QString characterCode(QChar character);

// A stored telephone number as digits; NULL reads as the empty text. Telephone numbers are
// stored as texts, read as stored (a leading zero stays); a number left by an older file reads
// as its digits, also a real ("9876543210.0").
QString telephoneFromSql(const QVariant &value);

} // namespace kest
