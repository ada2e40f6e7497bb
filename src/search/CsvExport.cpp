#include "search/CsvExport.h"

#include <QAbstractItemModel>
#include <QIODevice>

#include <cstring>

namespace kest {

namespace {

// Lines are written in pieces of this size, so a large grid never sits in memory twice.
constexpr qsizetype kChunkBytes = 1 << 16;

} // namespace

QString csvField(const QString &text)
{
    // The careful way, for the fields appendCsvField() does not write in its one pass.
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

void appendCsvField(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    // At most three bytes of UTF-8 for each UTF-16 unit taken here (a doubled quote takes
    // two), and the two quotes around the field.
    out.resize(start + 3 * text.size() + 2);
    char *const first = out.data() + start;
    char *to = first;
    bool plain = true;
    bool quoted = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) {
                // Tab and line breaks are text; the other controls are dropped below.
                if (c != u'\t' && c != u'\n' && c != u'\r') {
                    plain = false;
                    break;
                }
                quoted = quoted || c != u'\t';
            } else if (c == u',') {
                quoted = true;
            } else if (c == u'"') {
                quoted = true;
                *to++ = '"';
            }
            *to++ = char(c);
        } else if (c < 0x800) {
            if (c < 0xa0) { // controls U+0080 to U+009F
                plain = false;
                break;
            }
            *to++ = char(0xc0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            plain = false; // a pair, or a broken half: the careful way below
            break;
        } else {
            *to++ = char(0xe0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
            *to++ = char(0x80 | (c & 0x3f));
        }
    }
    if (plain && !text.isEmpty()) {
        // A cell a spreadsheet would take for a formula gets its leading quote the careful way.
        const QChar lead = text.front();
        plain = lead != u'=' && lead != u'+' && lead != u'-' && lead != u'@' && lead != u'\t'
            && lead != u'\r';
        quoted = quoted || lead.isSpace() || text.back().isSpace();
    }
    if (!plain) {
        out.resize(start);
        out += csvField(text.toString()).toUtf8();
        return;
    }
    const qsizetype length = to - first;
    if (quoted) {
        std::memmove(first + 1, first, size_t(length));
        first[0] = '"';
        first[length + 1] = '"';
        out.resize(start + length + 2);
    } else {
        out.resize(start + length);
    }
}

CsvWriter::CsvWriter(QIODevice &device)
    : m_device(device)
{
    m_pending.reserve(kChunkBytes + 1024);
}

void CsvWriter::field(QStringView text)
{
    if (m_lineStarted)
        m_pending += ',';
    m_lineStarted = true;
    appendCsvField(m_pending, text);
}

void CsvWriter::endLine()
{
    m_pending += "\r\n";
    m_lineStarted = false;
    if (m_pending.size() >= kChunkBytes)
        write();
}

void CsvWriter::write()
{
    if (m_ok && m_device.write(m_pending) < 0)
        m_ok = false;
    m_pending.resize(0); // keeps the buffer for the next piece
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
