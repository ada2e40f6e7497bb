/*
 * Turns the bytes of an announced-visits file into visits ready to store, plus problems tied to
 * lines. read decodes UTF-8, drops a byte order mark and picks the separator from the first line.
 * splitRecords then cuts the text into records with quoted fields, each remembering the line it
 * starts on. The header record maps column names to positions, and any header problem ends the
 * read. Every later record becomes an ExpectedVisit that must pass firstFailedExpectedCheck and
 * then a host lookup in the store, cached per id; only a failed lookup ends the read with the
 * store's status.
 */
#include "expected/ExpectedVisitFile.h"

#include "data/Values.h"
#include "expected/ExpectedVisitStore.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QStringView>

namespace kest {

namespace {

// One record of the file and the line it starts on.
struct Record
{
    // A quoted field holding line breaks pushes the start lines of later records further down.
    int line = 0;
    QStringList fields;
};

struct Records
{
    QList<Record> records;
    // This stays zero while every quoted field is closed.
    int unclosedQuoteLine = 0; // the line of a quoted field the file never closes
};

// Splits the text into records (RFC 4180): a field in double quotes may hold the separator,
// line breaks and doubled quotes. Lines that hold nothing at all are skipped.
Records splitRecords(QStringView text, QChar separator)
{
    Records out;
    Record current;
    QString field;
    bool quoted = false;
    bool fieldWasQuoted = false;
    int line = 1;
    current.line = 1;
    // Closes the record. A record that is one empty, unquoted field is a blank line and is
    // dropped, while a line holding only "" is kept as one empty field.
    const auto endRecord = [&] {
        current.fields << field;
        const bool empty = current.fields.size() == 1 && field.isEmpty() && !fieldWasQuoted;
        if (!empty)
            out.records << current;
        // The caller counts the line break after this call, so the next record starts on line + 1.
        current = Record{line + 1, {}};
        field.clear();
        fieldWasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote becomes one literal quote and a single quote ends
                // the quoting. Characters after the closing quote still join the same field, so
                // "ab"c reads as abc.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes are counted so the line numbers of later records stay
                // right.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; in a"b it is an ordinary character.
        if (c == QLatin1Char('"') && field.isEmpty() && !fieldWasQuoted) {
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == separator) {
            current.fields << field;
            field.clear();
            fieldWasQuoted = false;
        } else if (c == QLatin1Char('\r')) {
            // CR LF ends a line as LF does; a lone CR too.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            endRecord();
            ++line;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            ++line;
        } else {
            field += c;
        }
    }
    // At the end, an open quote drops the unfinished record and only marks its line. Otherwise a
    // last line without a final line break is still closed, and text that ends in a line break
    // adds nothing.
    if (quoted)
        out.unclosedQuoteLine = current.line;
    else if (!field.isEmpty() || fieldWasQuoted || !current.fields.isEmpty())
        endRecord();
    return out;
}

enum class Column {
    FirstName,
    MiddleName,
    LastName,
    Company,
    Telephone,
    Email,
    Host,
    Purpose,
    Date,
    From,
    Until,
    Items,
    Note,
    Address
};
struct ColumnName
{
    Column column;
    QLatin1String name;
    bool needed;
};
// Header names are matched against these after lower-casing and turning blanks into underscores.
// Every column marked needed must be present.
constexpr ColumnName kColumns[] = {
    {Column::FirstName, QLatin1String("first_name"), true},
    {Column::MiddleName, QLatin1String("middle_name"), false},
    {Column::LastName, QLatin1String("last_name"), true},
    {Column::Company, QLatin1String("company"), false},
    {Column::Telephone, QLatin1String("telephone"), false},
    {Column::Email, QLatin1String("email"), false},
    {Column::Host, QLatin1String("host"), true},
    {Column::Purpose, QLatin1String("purpose"), true},
    {Column::Date, QLatin1String("date"), true},
    {Column::From, QLatin1String("from"), false},
    {Column::Until, QLatin1String("until"), false},
    {Column::Items, QLatin1String("items"), false},
    {Column::Note, QLatin1String("note"), false},
    {Column::Address, QLatin1String("address"), false},
};

// ISO yyyy-mm-dd is tried first, then parseDayFirstDate. An invalid result is left for the Date
// check to refuse.
QDate dateOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QDate iso = QDate::fromString(trimmed, Qt::ISODate);
    return iso.isValid() ? iso : parseDayFirstDate(trimmed);
}

// hh:mm or hh:mm:ss; nothing for an empty field; an invalid time for anything else.
std::optional<QTime> timeOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An empty field gives a null time, meaning that end of the window is not given. std::nullopt
    // marks text that is no time, which read reports.
    if (trimmed.isEmpty())
        return QTime();
    for (const char *form : {"H:mm", "H:mm:ss"}) {
        const QTime time = QTime::fromString(trimmed, QString::fromLatin1(form));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// The purpose as the panel names it, whatever the letter case typed.
QString purposeOf(const QString &text)
{
    // "personal" becomes "Personal". Text that matches no purpose is returned unchanged, so the
    // Purpose check refuses it.
    for (const QString &purpose : expectedPurposes()) {
        if (purpose.compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return purpose;
    }
    return text;
}

} // namespace

QString ExpectedVisitFile::reasonFor(ExpectedCheck check)
{
    switch (check) {
    case ExpectedCheck::FirstName:
        return tr("the first name is missing, longer than %1 characters or a number")
            .arg(expectedLimits::kName);
    case ExpectedCheck::LastName:
        return tr("the last name is missing, longer than %1 characters or a number")
            .arg(expectedLimits::kName);
    case ExpectedCheck::MiddleName:
        return tr("the middle name is longer than %1 characters or a number")
            .arg(expectedLimits::kName);
    case ExpectedCheck::Company:
        return tr("the company is longer than %1 characters or a number")
            .arg(expectedLimits::kCompany);
    case ExpectedCheck::Telephone:
        return tr("the telephone number is not digits only, or longer than %1 digits")
            .arg(expectedLimits::kTelephone);
    case ExpectedCheck::Email:
        return tr("the mail address is not a mail address");
    case ExpectedCheck::Host:
        return tr("the host is no employee's id");
    case ExpectedCheck::Purpose:
        // With the two purposes, this reads "the purpose is neither Official nor Personal".
        return tr("the purpose is neither %1").arg(expectedPurposes().join(tr(" nor ")));
    case ExpectedCheck::Date:
        return tr("the date is missing, not a date, or a day already over");
    case ExpectedCheck::TimeWindow:
        return tr("the time window needs both its start and its end, the end after the start");
    case ExpectedCheck::TooLong:
        return tr("the items or the note are longer than %1 characters").arg(expectedLimits::kText);
    case ExpectedCheck::Address:
        return tr("the address is longer than %1 characters or a number")
            .arg(expectedLimits::kAddress);
    }
    // Reached only for a value outside the enumeration, and gives the empty text.
    return {};
}

DbResult<ExpectedVisitFile::Reading> ExpectedVisitFile::read(const QByteArray &content,
                                                             const ExpectedVisitStore &store,
                                                             const QDate &today)
{
    Reading reading;
    QString text = QString::fromUtf8(content);
    // Without this, a leading byte order mark would stay in the first column name and make that
    // name unknown.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const qsizetype headerEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView header = QStringView(text).left(headerEnd < 0 ? text.size() : headerEnd);
    // A semicolon is used only when the first line has one and no comma; for example,
    // "first_name;last_name;host;purpose;date" is split at ';'.
    const QChar separator = !header.contains(QLatin1Char(',')) && header.contains(QLatin1Char(';'))
        ? QLatin1Char(';')
        : QLatin1Char(',');
    const Records split = splitRecords(text, separator);
    // A file that starts with a blank line has its first record on a later line, so it is refused
    // as having no header.
    if (split.records.isEmpty() || split.records.first().line != 1) {
        reading.problems << Problem{0, tr("the file has no header row naming its columns")};
        return reading;
    }

    QMap<Column, qsizetype> at;
    const QStringList names = split.records.first().fields;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // " First Name " becomes first_name.
        const QString name =
            names.at(i).trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        bool known = false;
        for (const ColumnName &column : kColumns) {
            if (name == column.name) {
                known = true;
                // A column named twice is reported, and the later position is the one kept.
                if (at.contains(column.column))
                    reading.problems
                        << Problem{1, tr("the column \"%1\" is named twice").arg(column.name)};
                at.insert(column.column, i);
            }
        }
        if (!known)
            reading.problems << Problem{
                1, tr("the header names an unknown column \"%1\"").arg(names.at(i).trimmed())};
    }
    for (const ColumnName &column : kColumns) {
        if (column.needed && !at.contains(column.column))
            reading.problems << Problem{1,
                                        tr("the header lacks the column \"%1\"").arg(column.name)};
    }
    // Header problems stop the read before any row is judged against a faulty column map.
    if (!reading.problems.isEmpty())
        return reading;

    // Keyed by the lower-cased id, so each host is looked up once per file whatever its letter
    // case.
    QHash<QString, bool> hosts; // employee id (lower case) -> is one
    for (qsizetype r = 1; r < split.records.size(); ++r) {
        const Record &record = split.records.at(r);
        // A row must have exactly as many fields as the header; a shorter or longer row is
        // reported and skipped.
        if (record.fields.size() != names.size()) {
            reading.problems << Problem{record.line,
                                        tr("%1 fields where the header names %2")
                                            .arg(record.fields.size())
                                            .arg(names.size())};
            continue;
        }
        // An optional column the header does not name reads as the empty text.
        const auto field = [&](Column column) {
            return at.contains(column) ? record.fields.at(at.value(column)) : QString();
        };
        ExpectedVisit visit;
        visit.firstName = field(Column::FirstName);
        visit.middleName = field(Column::MiddleName);
        visit.lastName = field(Column::LastName);
        visit.company = field(Column::Company);
        // Only telephone and host are trimmed here; the checks trim the names, company, email and
        // address themselves.
        visit.telephone = field(Column::Telephone).trimmed();
        visit.email = field(Column::Email);
        visit.employeeId = field(Column::Host).trimmed();
        visit.purpose = purposeOf(field(Column::Purpose));
        visit.date = dateOf(field(Column::Date));
        visit.items = field(Column::Items);
        visit.note = field(Column::Note);
        visit.address = field(Column::Address);
        visit.source = ExpectedSource::File;
        const auto from = timeOf(field(Column::From));
        const auto until = timeOf(field(Column::Until));
        // A bad time is reported with its own text, the from field first, and the row goes no
        // further.
        if (!from || !until) {
            reading.problems << Problem{
                record.line,
                tr("the time \"%1\" is not hh:mm")
                    .arg(!from ? field(Column::From) : field(Column::Until))};
            continue;
        }
        visit.from = *from;
        visit.until = *until;
        std::optional<ExpectedCheck> failed = firstFailedExpectedCheck(visit, today);
        if (!failed) {
            // The store is asked only about rows that pass every other check.
            const QString key = visit.employeeId.toLower();
            if (!hosts.contains(key)) {
                const auto exists = store.hostExists(visit.employeeId);
                // A failed lookup ends the whole read with the store's status, and the lines read
                // so far are dropped.
                if (!exists.ok())
                    return exists.status();
                hosts.insert(key, exists.value);
            }
            if (!hosts.value(key))
                failed = ExpectedCheck::Host;
        }
        if (failed) {
            reading.problems << Problem{record.line, reasonFor(*failed)};
            continue;
        }
        reading.good << Line{record.line, visit};
    }
    // This problem is reported after all row problems; the text after the unclosed quote never
    // became rows.
    if (split.unclosedQuoteLine > 0)
        reading.problems << Problem{split.unclosedQuoteLine,
                                    tr("a quoted field is never closed: the rest of the file is "
                                       "not read")};
    return reading;
}

} // namespace kest
