#pragma once

#include "data/Schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <optional>

namespace kest {

// A row's values packed in one buffer of a few hundred bytes, where a list of values holds
// each in an allocation of its own: texts as their UTF-8 bytes, whole numbers, and NULL.
class PackedValues
{
public:
    // Empty when a value is of any other kind, or a text is not valid UTF-16: such a row keeps
    // its values as they are.
    static std::optional<PackedValues> of(const QVariantList &values);

    bool isEmpty() const { return m_bytes.isEmpty(); }
    QVariantList unpacked() const;
    // The value of one column, found without unpacking the others before it.
    QVariant at(qsizetype column) const;
    // Each value in order: `null(i)`, `number(i, qint64)` or `text(i, QByteArrayView)` (the
    // text's UTF-8 bytes, valid while this is).
    template<typename Null, typename Number, typename Text>
    void forEach(Null &&null, Number &&number, Text &&text) const
    {
        const char *p = m_bytes.constData();
        const char *const end = p + m_bytes.size();
        for (qsizetype i = 0; p < end; ++i) {
            const char kind = *p++;
            if (kind == kNumber) {
                qint64 value = 0;
                std::memcpy(&value, p, sizeof value);
                p += sizeof value;
                number(i, value);
            } else if (kind == kText) {
                quint32 size = 0;
                std::memcpy(&size, p, sizeof size);
                p += sizeof size;
                text(i, QByteArrayView(p, qsizetype(size)));
                p += size;
            } else {
                null(i);
            }
        }
    }

private:
    static constexpr char kNull = 'n';
    static constexpr char kNumber = 'i';
    static constexpr char kText = 't';
    QByteArray m_bytes;
};

// A row of the old desk's file on its way into the desk database: its values in the order of
// the desk table's columns, converted to what the columns store.
struct ImportedRow
{
    QVariantList values;
    int fileRow = 0; // 1-based, in stored order
    bool folded = false; // an unnumbered copy's items were taken in
    // A hash of copiedKey() of a visit, when it was made as the row was read.
    std::optional<size_t> copiedHash;
    // A visit stored as it was read keeps its values packed here, `values` left empty, while
    // the rest of the file is read; they are unpacked when a copy may fold into it.
    PackedValues packed;

    bool isPacked() const { return values.isEmpty() && !packed.isEmpty(); }
    void unpack()
    {
        if (isPacked())
            values = packed.unpacked();
    }
    QVariant valueAt(qsizetype column) const
    {
        return isPacked() ? packed.at(column) : values.at(column);
    }
};

// The desk table of that name.
const Schema::Declaration &deskTable(const QString &name);
int columnOf(const Schema::Declaration &table, const QString &column);

// A row's values as compared with another row of the same table: NULL and the empty text alike,
// dates and times as the desk writes them. Every column but the gate pass number.
QString rowKey(const Schema::Declaration &table, const QVariantList &row);
// What a folded copy brings to its visit: the items and their total.
const QStringList &foldedColumns();
// The values the old slip print copied from a visit into its second row.
QString copiedKey(const Schema::Declaration &table, const QVariantList &row);
size_t copiedHash(const Schema::Declaration &table, const QVariantList &row);

// The old file's visits sorted by how they are stored. The old slip print stored each printed
// visit once more without a gate pass number: such a copy is folded into its numbered visit
// (its items and total are taken) when every value the print copied matches that visit, the
// visit has no other items and the copy no other time out or exit date. The visit it folds
// into is the nearest matching one stored before it, else the first after it; a visit takes
// one copy at most. A gate pass number seen before in the file is renumbered like a row
// without one, but never folded.
struct VisitNumbering
{
    QList<ImportedRow> numbered; // keep their number, copies' items taken in; in file order
    QList<ImportedRow> unnumbered; // to be stored under a new number; in file order
    int folded = 0;
    qint64 firstNewNumber = 1; // after the largest number stored or in the file
};

// `largestStored`: the largest gate pass number the desk holds, NULL when it holds none.
VisitNumbering numberVisits(const QList<ImportedRow> &visits, const QVariant &largestStored);

} // namespace kest
