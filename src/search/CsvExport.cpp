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
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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
