#include "search/CsvExport.h"

#include <QAbstractItemModel>
#include <QIODevice>

namespace kest {

namespace {

// Lines are written in pieces of this size, so a large grid never sits in memory twice.
constexpr qsizetype kChunkBytes = 1 << 16;

} // namespace

QString csvField(const QString &text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

CsvWriter::CsvWriter(QIODevice &device)
    : m_device(device)
{
    m_pending.reserve(kChunkBytes + 1024);
}

void CsvWriter::field(const QString &text)
{
    if (m_lineStarted)
        m_pending += QLatin1Char(',');
    m_lineStarted = true;
    m_pending += csvField(text);
}

void CsvWriter::endLine()
{
    m_pending += QLatin1String("\r\n");
    m_lineStarted = false;
    if (m_pending.size() >= kChunkBytes)
        write();
}

void CsvWriter::write()
{
    if (m_ok && m_device.write(m_pending.toUtf8()) < 0)
        m_ok = false;
    m_pending.clear();
}

bool CsvWriter::finish()
{
    write();
    return m_ok;
}

bool writeCsv(const QAbstractItemModel &model, QIODevice &device)
{
    CsvWriter csv(device);
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column)
        csv.field(model.headerData(column, Qt::Horizontal).toString());
    csv.endLine();
    const int rows = model.rowCount();
    for (int row = 0; row < rows && csv.ok(); ++row) {
        for (int column = 0; column < columns; ++column)
            csv.field(model.data(model.index(row, column)).toString());
        csv.endLine();
    }
    return csv.finish();
}

} // namespace kest
