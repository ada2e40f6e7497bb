#pragma once

#include <QString>

class QAbstractItemModel;
class QIODevice;

namespace kest {

// Writes a table as comma-separated values (RFC 4180) in UTF-8: the column headings, then
// every row, lines ended by CR LF. A field holding a comma, a quote, a line break or blanks
// at either end is quoted, its quotes doubled. Returns false when the device fails.
bool writeCsv(const QAbstractItemModel &model, QIODevice &device);

// One field as it goes into the file: control characters other than tab and line breaks
// dropped, a leading quote before a cell a spreadsheet would take for a formula.
QString csvField(const QString &text);

} // namespace kest
