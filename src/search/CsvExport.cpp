#include "search/CsvExport.h"

#include <QAbstractItemModel>
#include <QIODevice>

namespace kest {

namespace {

// Rows are written in pieces of this size, so a large grid never sits in memory twice.
constexpr qsizetype kChunkBytes = 1 << 16;

void appendLine(QString &line, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += csvField(fields.at(i));
    }
    line += QLatin1String("\r\n");
}

} // namespace

QString csvField(const QString &text)
{
    // Control characters (NUL, ESC ...) have no place in a cell; tab and line breaks are text.
    QString cell;
    cell.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control || c == QLatin1Char('\t')
            || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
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

bool writeCsv(const QAbstractItemModel &model, QIODevice &device)
{
    const int columns = model.columnCount();
    QString pending;
    QStringList fields;
    fields.reserve(columns);
    for (int column = 0; column < columns; ++column)
        fields << model.headerData(column, Qt::Horizontal).toString();
    appendLine(pending, fields);

    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        fields.clear();
        for (int column = 0; column < columns; ++column)
            fields << model.data(model.index(row, column)).toString();
        appendLine(pending, fields);
        if (pending.size() >= kChunkBytes) {
            if (device.write(pending.toUtf8()) < 0)
                return false;
            pending.clear();
        }
    }
    return device.write(pending.toUtf8()) >= 0;
}

} // namespace kest
