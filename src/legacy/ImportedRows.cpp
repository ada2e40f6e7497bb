#include "legacy/ImportedRows.h"

#include "data/Values.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>

namespace kest {

namespace {

// The columns the old slip print copied from the visit into its second row: an unnumbered row
// is that copy only when all of them match.
const QStringList kCopiedColumns = {QStringLiteral("first_name"),   QStringLiteral("middle_name"),
                                    QStringLiteral("last_name"),    QStringLiteral("address"),
                                    QStringLiteral("vist_company"), QStringLiteral("contact_no"),
                                    QStringLiteral("emp_id"),       QStringLiteral("purpose"),
                                    QStringLiteral("meeting_date"), QStringLiteral("timein")};
// What the copy never had (the time out is stored against the number): a copy that holds one
// that differs from its visit's is a visit of its own.
const QStringList kVisitOnlyColumns = {QStringLiteral("timeout"), QStringLiteral("exitdate")};

// The digits of `text` from `from` on, `count` of them; -1 when one is not a digit.
int digitsAt(const QString &text, qsizetype from, qsizetype count)
{
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t digit = text.at(i).unicode();
        if (digit < u'0' || digit > u'9')
            return -1;
        number = number * 10 + (digit - u'0');
    }
    return number;
}

// A date or time already written as the desk writes it ("2026-03-02", "09:15:00") compares as
// it stands, without being read and written again.
bool writtenAsTheDeskDoes(const QVariant &value, Schema::Type type)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (type == Schema::Type::Date)
        return text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')
            && QDate(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)).isValid();
    return text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')
        && QTime::isValid(digitsAt(text, 0, 2), digitsAt(text, 3, 2), digitsAt(text, 6, 2));
}

QString comparable(const QVariant &value, Schema::Type type)
{
    if (value.isNull())
        return {};
    if ((type == Schema::Type::Date || type == Schema::Type::Time)
        && writtenAsTheDeskDoes(value, type))
        return value.toString();
    switch (type) {
    case Schema::Type::Text:
        return value.toString();
    case Schema::Type::Integer:
    case Schema::Type::BigInt:
        return QString::number(value.toLongLong());
    case Schema::Type::Date:
        return dateFromSql(value).toString(Qt::ISODate);
    case Schema::Type::Time:
        return formatTime(timeFromSql(value));
    }
    return {};
}

const QString *textIn(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())
                                                : nullptr;
}

// Whether comparable() of the two is the same, told from the values where they show it: the
// same text is the same, and two texts of a text column differ when they differ.
bool compareAlike(const QVariant &a, const QVariant &b, Schema::Type type)
{
    const QString *aText = textIn(a);
    const QString *bText = textIn(b);
    if (aText && bText) {
        if (*aText == *bText)
            return true;
        if (type == Schema::Type::Text)
            return false;
    }
    return comparable(a, type) == comparable(b, type);
}

// Whether comparable() of the value is empty: no value, or the empty text.
bool comparesEmpty(const QVariant &value, Schema::Type type)
{
    if (value.isNull())
        return true;
    if (const QString *text = textIn(value); text && type == Schema::Type::Text)
        return text->isEmpty();
    return comparable(value, type).isEmpty();
}

// The copy's items go into the visit only where the visit has none of its own, and the copy
// has no time out or exit date of its own.
bool itemsFit(const Schema::Declaration &table, const ImportedRow &visit, const ImportedRow &copy)
{
    const auto differ = [&](const ImportedRow &own, const ImportedRow &other, const QString &name) {
        const int at = columnOf(table, name);
        const Schema::Type type = table.columns.at(at).type;
        return !comparesEmpty(own.values.at(at), type)
            && !compareAlike(own.values.at(at), other.values.at(at), type);
    };
    for (const QString &name : foldedColumns()) {
        if (differ(visit, copy, name))
            return false;
    }
    for (const QString &name : kVisitOnlyColumns) {
        if (differ(copy, visit, name))
            return false;
    }
    return true;
}

} // namespace

std::optional<PackedValues> PackedValues::of(const QVariantList &values)
{
    PackedValues packed;
    QByteArray &bytes = packed.m_bytes;
    qsizetype room = 0;
    for (const QVariant &value : values)
        room += 1 + 8 + (textIn(value) ? 3 * textIn(value)->size() : 0);
    bytes.reserve(room);
    for (const QVariant &value : values) {
        if (value.isNull()) {
            bytes.append(kNull);
        } else if (const QString *text = textIn(value)) {
            if (!QStringView(*text).isValidUtf16())
                return std::nullopt;
            const QByteArray utf8 = text->toUtf8();
            const auto size = quint32(utf8.size());
            bytes.append(kText);
            bytes.append(reinterpret_cast<const char *>(&size), sizeof size);
            bytes.append(utf8);
        } else if (value.typeId() == QMetaType::LongLong) {
            const qint64 number = value.toLongLong();
            bytes.append(kNumber);
            bytes.append(reinterpret_cast<const char *>(&number), sizeof number);
        } else {
            return std::nullopt;
        }
    }
    bytes.squeeze();
    return packed;
}

QVariantList PackedValues::unpacked() const
{
    QVariantList values;
    forEach([&](qsizetype) { values << QVariant(); },
            [&](qsizetype, qint64 number) { values << number; },
            [&](qsizetype, QByteArrayView text) { values << sqlText(QString::fromUtf8(text)); });
    return values;
}

QVariant PackedValues::at(qsizetype column) const
{
    QVariant found;
    forEach([&](qsizetype) {},
            [&](qsizetype i, qint64 number) {
                if (i == column)
                    found = number;
            },
            [&](qsizetype i, QByteArrayView text) {
                if (i == column)
                    found = sqlText(QString::fromUtf8(text));
            });
    return found;
}

const Schema::Declaration &deskTable(const QString &name)
{
    for (const Schema::Declaration &declaration : Schema::declarations()) {
        if (declaration.name == name)
            return declaration;
    }
    Q_UNREACHABLE();
}

int columnOf(const Schema::Declaration &table, const QString &column)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).name == column)
            return int(i);
    }
    return -1;
}

const QStringList &foldedColumns()
{
    static const QStringList columns = {QStringLiteral("item1"), QStringLiteral("item2"),
                                        QStringLiteral("item3"), QStringLiteral("itemquantity")};
    return columns;
}

QString rowKey(const Schema::Declaration &table, const QVariantList &row)
{
    QString key;
    key.reserve(256);
    bool first = true;
    for (int i = 0; i < table.columns.size(); ++i) {
        const Schema::Column &column = table.columns.at(i);
        if (column.name == QLatin1String("gatepass_num"))
            continue;
        if (!first)
            key += QChar(0x1f);
        first = false;
        key += comparable(row.at(i), column.type);
    }
    return key;
}

namespace {

// The places of the copied columns in `table`, in the table's order.
QList<int> copiedPlacesIn(const Schema::Declaration &table)
{
    QList<int> places;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (kCopiedColumns.contains(table.columns.at(i).name))
            places << i;
    }
    return places;
}

// The same, the visits' worked out once.
QList<int> copiedPlaces(const Schema::Declaration &table)
{
    static const Schema::Declaration &visits = deskTable(QStringLiteral("visitor_information"));
    static const QList<int> visitPlaces = copiedPlacesIn(visits);
    return &table == &visits ? visitPlaces : copiedPlacesIn(table);
}

// Whether the two rows' copied keys are the same, told without writing them.
bool sameCopiedValues(const Schema::Declaration &table, const QVariantList &a,
                      const QVariantList &b)
{
    for (const int at : copiedPlaces(table)) {
        if (!compareAlike(a.at(at), b.at(at), table.columns.at(at).type))
            return false;
    }
    return true;
}

} // namespace

QString copiedKey(const Schema::Declaration &table, const QVariantList &row)
{
    QString key;
    key.reserve(256);
    bool first = true;
    for (const int at : copiedPlaces(table)) {
        if (!first)
            key += QChar(0x1f);
        first = false;
        key += comparable(row.at(at), table.columns.at(at).type);
    }
    return key;
}

size_t copiedHash(const Schema::Declaration &table, const QVariantList &row)
{
    // Made from each column's comparable value without writing the key: rows whose keys are
    // equal have equal values column by column, so equal hashes. A number is hashed as the
    // number its text is written from; no value, like an empty text, as the empty text.
    size_t hash = 0;
    for (const int at : copiedPlaces(table)) {
        const QVariant &value = row.at(at);
        const Schema::Type type = table.columns.at(at).type;
        size_t part = 0;
        if (value.isNull())
            part = qHash(QStringView());
        else if (type == Schema::Type::Integer || type == Schema::Type::BigInt)
            part = qHash(value.toLongLong());
        else if (const QString *text = textIn(value); text && type == Schema::Type::Text)
            part = qHash(*text);
        else
            part = qHash(comparable(value, type));
        hash ^= part + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
    }
    return hash;
}

VisitNumbering numberVisits(const QList<ImportedRow> &visits, const QVariant &largestStored)
{
    const Schema::Declaration &table = deskTable(QStringLiteral("visitor_information"));
    const int number = columnOf(table, QStringLiteral("gatepass_num"));
    VisitNumbering sorted;
    QList<ImportedRow> unnumbered;
    QList<bool> mayFold;
    QSet<qint64> numbers;
    qint64 largest = largestStored.isNull() ? 0 : largestStored.toLongLong();
    sorted.numbered.reserve(visits.size());
    numbers.reserve(visits.size());
    for (const ImportedRow &row : visits) {
        const QVariant value = row.valueAt(number);
        if (!value.isNull() && !numbers.contains(value.toLongLong())) {
            numbers.insert(value.toLongLong());
            largest = std::max(largest, value.toLongLong());
            sorted.numbered << row;
        } else {
            unnumbered << row;
            unnumbered.last().unpack();
            mayFold << value.isNull();
        }
    }
    sorted.firstNewNumber = largest + 1;
    // The numbered visits by the values a copy shares with its visit, in file order: each copy
    // looks only at the visits it could be a copy of. A visit once folded is passed over through
    // links to its nearest unfolded neighbours, so many visits of one visitor stay cheap.
    struct Candidates
    {
        QList<qsizetype> visits; // indexes into sorted.numbered
        QList<qsizetype> left; // towards the nearest unfolded one before (itself when unfolded)
        QList<qsizetype> right; // towards the nearest unfolded one after
    };
    // Keyed by a hash of the copied values (made as the rows were read, where it was): visits
    // whose values only share the hash are told apart when a copy looks at them.
    const auto hashOf = [&](const ImportedRow &row) {
        if (row.copiedHash)
            return *row.copiedHash;
        return copiedHash(table, row.isPacked() ? row.packed.unpacked() : row.values);
    };
    QHash<size_t, Candidates> visitsByCopied;
    if (mayFold.contains(true)) {
        for (qsizetype v = 0; v < sorted.numbered.size(); ++v) {
            Candidates &candidates = visitsByCopied[hashOf(sorted.numbered.at(v))];
            candidates.left << candidates.visits.size();
            candidates.right << candidates.visits.size();
            candidates.visits << v;
        }
    }
    // The unfolded one at or before `i` (-1: none), at or after it (size: none).
    const auto unfolded = [](QList<qsizetype> &links, qsizetype i, qsizetype outside) {
        qsizetype root = i;
        while (root != outside && links.at(root) != root)
            root = links.at(root);
        while (i != outside && links.at(i) != i) {
            const qsizetype next = links.at(i);
            links[i] = root;
            i = next;
        }
        return root;
    };
    for (qsizetype u = 0; u < unnumbered.size(); ++u) {
        const ImportedRow &copy = unnumbered.at(u);
        const auto found = mayFold.at(u) ? visitsByCopied.find(hashOf(copy)) : visitsByCopied.end();
        if (found == visitsByCopied.end()) {
            sorted.unnumbered << copy;
            continue;
        }
        Candidates &candidates = *found;
        const qsizetype size = candidates.visits.size();
        // The first candidate stored after the copy.
        const qsizetype after =
            std::partition_point(
                candidates.visits.cbegin(), candidates.visits.cend(),
                [&](qsizetype v) { return sorted.numbered.at(v).fileRow < copy.fileRow; })
            - candidates.visits.cbegin();
        // The last free visit before the copy in the file, else the first one after it.
        const auto fits = [&](qsizetype at) {
            ImportedRow &visit = sorted.numbered[candidates.visits.at(at)];
            visit.unpack();
            return itemsFit(table, visit, copy)
                && sameCopiedValues(table, visit.values, copy.values);
        };
        qsizetype at = after > 0 ? unfolded(candidates.left, after - 1, -1) : -1;
        while (at >= 0 && !fits(at))
            at = at > 0 ? unfolded(candidates.left, at - 1, -1) : -1;
        if (at < 0) {
            at = after < size ? unfolded(candidates.right, after, size) : size;
            while (at < size && !fits(at))
                at = at + 1 < size ? unfolded(candidates.right, at + 1, size) : size;
        }
        if (at < 0 || at >= size) {
            sorted.unnumbered << copy;
            continue;
        }
        ImportedRow &visit = sorted.numbered[candidates.visits.at(at)];
        for (const QString &name : foldedColumns()) {
            const int column = columnOf(table, name);
            visit.values[column] = copy.values.at(column);
        }
        visit.folded = true;
        candidates.left[at] = at - 1;
        candidates.right[at] = at + 1;
        ++sorted.folded;
    }
    return sorted;
}

} // namespace kest
