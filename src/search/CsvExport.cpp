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
    // Control characters (NUL, ESC ...) have no place in a cell; tab and line breaks are text.
    QString cell;
    cell.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            cell += c;
    }
    // A spreadsheet takes a cell starting with one of these for a formula: a visitor's company
    // typed as =HYPERLINK(...) would run. The leading quote keeps it text.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));

    const bool needsQuotes = cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"'))
        || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))
        || (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
    if (!needsQuotes)
        return cell;
    cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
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
