/*
 * Lays out and paints a Report on a paged device in a fixed-pitch font. geometryFor measures the
 * fonts on the device and sizes the columns in characters. Pages splits the rows into per-page
 * pieces once, in its constructor. paint() then draws one page from those pieces: the report
 * header on the first page, the headings on every page, the credit after the last row, and the
 * page number at the foot. paintOn drives the pages in order, and writePdf and defaultPageLayout
 * feed it a PDF writer and an A4 landscape page.
 */
#include "reports/ReportDocument.h"

#include "desk/Palette.h"
#include "desk/Titles.h"
#include "reports/ReportLayouts.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kest {

namespace {

// These are point sizes; every other measure is derived from these fonts on the device.
constexpr qreal kBodyPoints = 8.5;
constexpr qreal kTitlePoints = 14;
constexpr int kColumnGap = 2; // blanks between two columns
constexpr int kNarrowest = 4; // no column gets fewer characters than this

QFont reportFont(qreal points, bool bold = false)
{
    QFont font(ReportDocument::fontFamily());
    // The typewriter hint and fixed pitch give every character the same advance, which column
    // widths counted in characters depend on.
    font.setStyleHint(QFont::TypeWriter, QFont::PreferNoShaping);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A text broken into lines of at most `width` characters, at blanks where it can be.
QStringList wrap(const QString &text, int width)
{
    // A text that fits, including an empty one, is returned as one line unchanged.
    if (text.size() <= width)
        return {text};
    QStringList lines;
    QStringView rest(text);
    while (rest.size() > width) {
        // The search looks at width + 1 characters, so a blank just after a full line is a break.
        // With "abc def" and width 3, left(4) is "abc ", giving "abc", and then "def" once the
        // leading blank is dropped.
        qsizetype cut = rest.left(width + 1).lastIndexOf(QLatin1Char(' '));
        // With no blank, or a blank only at the start, the line is cut hard at width.
        if (cut <= 0)
            cut = width;
        lines << rest.left(cut).toString();
        rest = rest.mid(cut);
        if (!rest.isEmpty() && rest.front() == QLatin1Char(' '))
            rest = rest.mid(1);
    }
    lines << rest.toString();
    return lines;
}

int lineCount(const QString &text, int width)
{
    // Text that fits skips wrap().
    return text.size() <= width ? 1 : int(wrap(text, width).size());
}

// Characters per column: each column as wide as its widest value or heading where the page has
// room; otherwise the narrow columns keep their width and the wide ones share what is left.
QList<int> columnWidths(const Report &report, const QStringList &headings, int available)
{
    const int columns = int(headings.size());
    // Each column starts at kNarrowest and widens to its heading and then to its widest cell.
    QList<int> natural(columns, kNarrowest);
    for (int c = 0; c < columns; ++c)
        natural[c] = std::max(natural[c], int(headings.at(c).size()));
    for (const QStringList &row : report.rows) {
        // A row with fewer cells than headings leaves the other columns unchanged, and cells
        // beyond the headings are ignored.
        for (int c = 0; c < columns && c < row.size(); ++c)
            natural[c] = std::max(natural[c], int(row.at(c).size()));
    }
    // The room is the available characters less the gaps, but never under kNarrowest per column:
    // 120 characters and 8 columns leave 106.
    int room = std::max(available - kColumnGap * (columns - 1), kNarrowest * columns);
    if (std::accumulate(natural.begin(), natural.end(), 0) <= room)
        return natural;
    QList<int> order(columns);
    std::iota(order.begin(), order.end(), 0);
    // The narrowest columns are served first, each taking at most an even share of what is left.
    // With room 30 and naturals 4, 6 and 40, the shares are 10 giving 4, then 13 giving 6, then 20
    // giving 20.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return natural[a] < natural[b]; });
    QList<int> widths(columns, 0);
    int left = columns;
    for (const int c : order) {
        const int share = std::max(room / left, kNarrowest);
        widths[c] = std::min(natural[c], share);
        room -= widths[c];
        --left;
    }
    return widths;
}

// Where everything goes, in the device's units.
struct Geometry
{
    QSizeF page;
    QFont body;
    QFont bold;
    QFont title;
    // These are device units per character and per line of the body font.
    qreal charWidth = 0;
    qreal line = 0;
    qreal ascent = 0;
    qreal titleLine = 0;
    qreal titleAscent = 0;
    QList<int> widths; // characters
    QList<int> columnStart; // the character each column starts at
};

// The lines of one row that go on one page: all of them, or for a row taller than a page the
// part that fits, the rest following on the next page.
struct Piece
{
    int row = 0;
    int firstLine = 0;
    int lines = 0;
};

class Pages
{
public:
    // The references are kept, not copied, so the report, headings and geometry must outlive this
    // object; paintOn keeps all three alive through its loop.
    Pages(const Report &report, const QStringList &headings, const Geometry &g)
        : m_report(report)
        , m_headings(headings)
        , m_g(g)
    {
        // The heading band is as tall as the tallest heading once it is wrapped to its column.
        m_headingLines = 1;
        for (int c = 0; c < headings.size(); ++c)
            m_headingLines = std::max(m_headingLines, lineCount(headings.at(c), g.widths.at(c)));
        // Pages are worked out here, so count() is ready as soon as the object exists.
        paginate();
    }

    int count() const { return int(m_pages.size()); }

    void paint(QPainter &p, int page) const
    {
        const int pages = count();
        qreal y = 0;
        // The report header goes on the first page only; the headings repeat on every page.
        if (page == 0)
            y = reportHeader(p);
        y = pageHeader(p, y);
        for (const Piece &piece : m_pages.at(page))
            y = detail(p, piece.row, y, piece.firstLine, piece.lines);
        // The credit follows the last page's rows; paginate() made sure it fits there.
        if (page == pages - 1)
            reportFooter(p, y);
        p.setFont(m_g.body);
        p.setPen(palette::kCaption);
        const QString number = reporttext::pageOf(page + 1, pages);
        const qreal width = number.size() * m_g.charWidth;
        // The page number is centred in the last line of the page, the band that footerRoom()
        // keeps clear of rows.
        p.drawText(
            QPointF((m_g.page.width() - width) / 2, m_g.page.height() - m_g.line + m_g.ascent),
            number);
    }

private:
    qreal noteHeight() const
    {
        // The note and the warning each take one line when present.
        return ((m_report.note.isEmpty() ? 0 : 1) + (m_report.warning.isEmpty() ? 0 : 1))
            * m_g.line;
    }
    // This height is the title line, the caption and spacing, and the note lines. paint and
    // paginate both use it, so the rows start where they were planned.
    qreal reportHeaderHeight() const { return m_g.titleLine + 2.2 * m_g.line + noteHeight(); }
    qreal pageHeaderHeight() const { return (m_headingLines + 0.6) * m_g.line; }
    qreal footerRoom() const { return 1.6 * m_g.line; }
    int rowLines(int r) const
    {
        const QStringList &row = m_report.rows.at(r);
        int lines = 1;
        // A row is as tall as its tallest wrapped cell.
        for (int c = 0; c < row.size() && c < m_g.widths.size(); ++c)
            lines = std::max(lines, lineCount(row.at(c), m_g.widths.at(c)));
        return lines;
    }
    qreal creditHeight() const { return 2 * m_g.line; }

    // Rows go on a page while they fit above the page number. A row that does not fit starts
    // the next page; one taller than a whole page fills it and runs on over the pages after.
    void paginate()
    {
        const qreal bottom = m_g.page.height() - footerRoom();
        // This starts with one empty page, so a report with no rows still has a page for its
        // header and credit.
        m_pages = {{}};
        qreal y = reportHeaderHeight() + pageHeaderHeight();
        const auto nextPage = [&] {
            m_pages.append(QList<Piece>());
            y = pageHeaderHeight();
        };
        // The room is counted in whole lines down to the bottom; the 1e-6 lets an exact fit such
        // as 2.9999999 count as 3.
        const auto room = [&] { return int(std::floor((bottom - y) / m_g.line + 1e-6)); };
        const int rows = int(m_report.rows.size());
        for (int r = 0; r < rows; ++r) {
            const int lines = rowLines(r);
            int done = 0;
            while (done < lines) {
                const int left = lines - done;
                const int fits = room();
                // A row that does not fit moves to a new page when it has not started and the page
                // already holds something, or when no line fits at all. A row too tall for an
                // empty page is split instead of moved.
                if (left > fits && ((done == 0 && !m_pages.constLast().isEmpty()) || fits <= 0)) {
                    nextPage();
                    continue;
                }
                // Each piece takes what fits; when lines remain, a new page takes the rest,
                // starting at line done.
                const int taken = std::min(left, fits);
                m_pages.last().append(Piece{r, done, taken});
                done += taken;
                y += taken * m_g.line;
                if (done < lines)
                    nextPage();
            }
        }
        // The credit goes under the last row, or on a page of its own.
        if (y + creditHeight() > bottom)
            nextPage();
    }

    void centred(QPainter &p, const QString &text, const QFont &font, qreal y, qreal ascent) const
    {
        p.setFont(font);
        // The width is measured on the device with the given font, because the title font differs
        // from the body font.
        const qreal width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
        p.drawText(QPointF((m_g.page.width() - width) / 2, y + ascent), text);
    }

    qreal reportHeader(QPainter &p) const
    {
        p.setPen(palette::kTeal);
        centred(p, m_report.title(), m_g.title, 0, m_g.titleAscent);
        p.setPen(palette::kCaption);
        centred(p, reporttext::versionCaption(), m_g.body, m_g.titleLine, m_g.ascent);
        if (!m_report.note.isEmpty())
            centred(p, m_report.note, m_g.body, m_g.titleLine + m_g.line, m_g.ascent);
        if (!m_report.warning.isEmpty()) {
            p.setPen(palette::kRed);
            centred(p, m_report.warning, m_g.body,
                    m_g.titleLine + (m_report.note.isEmpty() ? 1 : 2) * m_g.line, m_g.ascent);
        }
        // The rule sits under the caption and any note lines, inside the report header's height.
        const qreal y = m_g.titleLine + 1.6 * m_g.line + noteHeight();
        if (declarationOf(m_report.layout).ruleUnderCaptions) {
            p.setPen(QPen(palette::kTeal, m_g.line / 10));
            p.drawLine(QPointF(0, y - 0.3 * m_g.line),
                       QPointF(m_g.page.width(), y - 0.3 * m_g.line));
        }
        // This returns the fixed header height rather than where the drawing ended, matching what
        // paginate() assumed.
        return reportHeaderHeight();
    }

    qreal pageHeader(QPainter &p, qreal y) const
    {
        p.setFont(m_g.bold);
        p.setPen(palette::kTeal);
        lines(p, m_headings, y, 0, m_headingLines);
        // The rule is drawn a quarter line below the heading lines.
        const qreal rule = y + (m_headingLines + 0.25) * m_g.line;
        p.setPen(QPen(palette::kRule, m_g.line / 16));
        p.drawLine(QPointF(0, rule), QPointF(m_g.page.width(), rule));
        return y + pageHeaderHeight();
    }

    // Lines `first` to `first + count` of the cells of one row, side by side: in a fixed-pitch
    // font a line of the row is one text, each cell padded to its column, which prints far
    // faster than cell by cell.
    qreal lines(QPainter &p, const QStringList &cells, qreal y, int first, int count) const
    {
        QList<QStringList> wrapped;
        wrapped.reserve(cells.size());
        for (int c = 0; c < cells.size() && c < m_g.widths.size(); ++c)
            wrapped << wrap(cells.at(c), m_g.widths.at(c));
        QString text;
        for (int l = 0; l < count; ++l) {
            text.clear();
            for (int c = 0; c < wrapped.size(); ++c) {
                // value() gives an empty string past a cell's last line, so a shorter cell leaves
                // its column blank.
                const QString piece = wrapped.at(c).value(first + l);
                if (piece.isEmpty())
                    continue;
                const qsizetype column = qsizetype(m_g.columnStart.at(c));
                // Blanks are added only up to a column that has text, so a line never ends in
                // padding.
                if (text.size() < column)
                    text += QString(column - text.size(), QLatin1Char(' '));
                text += piece;
            }
            // A line with no text is not drawn but still takes its line height.
            if (!text.isEmpty())
                p.drawText(QPointF(0, y + l * m_g.line + m_g.ascent), text);
        }
        return y + count * m_g.line;
    }

    qreal detail(QPainter &p, int row, qreal y, int first, int count) const
    {
        p.setFont(m_g.body);
        // Red rows are matched by their index in rows, as the pass register recorded them.
        p.setPen(m_report.redRows.contains(row) ? palette::kRed : palette::kInk);
        return lines(p, m_report.rows.at(row), y, first, count);
    }

    void reportFooter(QPainter &p, qreal y) const
    {
        p.setPen(QPen(palette::kRule, m_g.line / 16));
        // The rule and the credit take the two lines that creditHeight() reserves.
        p.drawLine(QPointF(0, y + 0.4 * m_g.line), QPointF(m_g.page.width(), y + 0.4 * m_g.line));
        p.setFont(m_g.body);
        p.setPen(palette::kCaption);
        p.drawText(QPointF(0, y + m_g.line + m_g.ascent), reporttext::credit());
    }

    const Report &m_report;
    const QStringList &m_headings;
    const Geometry &m_g;
    int m_headingLines = 1;
    QList<QList<Piece>> m_pages; // what each page holds
};

Geometry geometryFor(const Report &report, const QStringList &headings, const QPaintDevice &device,
                     const QSizeF &page)
{
    Geometry g;
    g.page = page;
    g.body = reportFont(kBodyPoints);
    g.bold = reportFont(kBodyPoints, true);
    g.title = reportFont(kTitlePoints, true);
    const QFontMetricsF body(g.body, &device);
    const QFontMetricsF title(g.title, &device);
    // In a fixed-pitch font every character has this advance.
    g.charWidth = body.horizontalAdvance(QLatin1Char('M'));
    g.line = body.lineSpacing();
    g.ascent = body.ascent();
    g.titleLine = title.lineSpacing();
    g.titleAscent = title.ascent();
    // This is how many characters fit across the page, at least 1.
    const int available = std::max(1, int(page.width() / g.charWidth));
    g.widths = columnWidths(report, headings, available);
    int start = 0;
    // Each column starts after the previous one and its gap: widths 10, 5 and 8 start at 0, 12 and
    // 19.
    for (const int width : std::as_const(g.widths)) {
        g.columnStart << start;
        start += width + kColumnGap;
    }
    return g;
}

} // namespace

ReportDocument::ReportDocument(Report report)
    : m_report(std::move(report))
{
}

QString ReportDocument::fontFamily() { return QStringLiteral("DejaVu Sans Mono"); }

int ReportDocument::paintOn(QPagedPaintDevice &device) const
{
    QPainter painter;
    // The result is 0 when painting cannot begin, when a new page fails, or when ending fails;
    // otherwise it is the number of pages.
    if (!painter.begin(&device))
        return 0;
    // The painter starts at the corner of the printable area.
    const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QStringList headings = m_report.headings();
    const Geometry geometry = geometryFor(m_report, headings, device, QSizeF(paintRect.size()));
    const Pages pages(m_report, headings, geometry);
    for (int page = 0; page < pages.count(); ++page) {
        // The device is already on its first page, so newPage() runs only before the later pages.
        if (page > 0 && !device.newPage())
            return 0;
        pages.paint(painter, page);
    }
    return painter.end() ? pages.count() : 0;
}

bool ReportDocument::writePdf(const QString &path, const QPageLayout &layout) const
{
    QPdfWriter writer(path);
    writer.setPageLayout(layout);
    writer.setTitle(m_report.title());
    writer.setCreator(titleVersion().trimmed());
    // Any report gives at least one page, so a report with no rows still makes a PDF.
    return paintOn(writer) > 0;
}

QPageLayout ReportDocument::defaultPageLayout()
{
    // The page is A4 landscape with 12 mm margins on each side.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

} // namespace kest
