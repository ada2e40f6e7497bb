#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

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

// Appends one field, as csvField() makes it, in UTF-8 to `out`. A field that needs nothing done
// (the most) is encoded straight from its characters in one pass.
void appendCsvField(QByteArray &out, QStringView text);

// Writes CSV lines field by field to a device in pieces, so a large table never sits in
// memory whole. Every field goes through appendCsvField().
class CsvWriter
{
public:
    explicit CsvWriter(QIODevice &device);

    void field(QStringView text);
    void endLine();
    // False once the device has failed.
    bool ok() const { return m_ok; }
    // Writes what is still pending; false when the device failed at any point.
    bool finish();

private:
    void write();

    QIODevice &m_device;
    QByteArray m_pending;
    bool m_lineStarted = false;
    bool m_ok = true;
};

} // namespace kest
