#pragma once

#include "data/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kest {

// A row of the old desk's file on its way into the desk database: its values in the order of
// the desk table's columns, converted to what the columns store.
struct ImportedRow
{
    QVariantList values;
    int fileRow = 0; // 1-based, in stored order
    bool folded = false; // an unnumbered copy's items were taken in
    // A hash of copiedKey() of a visit, when it was made as the row was read.
    std::optional<size_t> copiedHash;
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
