#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace kest::test {

// A real PDF read back with poppler's tools (pdftotext, pdfinfo, pdfimages), as a reader of the
// printed file would see it.

// One run of a poppler tool: whether it started, how it ended, what it wrote.
struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QString output;
    QString errors;

    bool ok() const { return started && exitCode == 0; }
    // Why the run gave nothing to read ("pdftotext is missing: ...", or the tool's own errors).
    QString failure(const QString &program) const;
};

ToolRun runPopplerTool(const QString &program, const QStringList &arguments);

// The text of the whole file (page 0) or of one page, laid out as printed (-layout), each line's
// runs of blanks made one blank, empty lines left out.
QStringList pdfLines(const QString &path, int page = 0);

// The text in reading order (no layout), every run of blanks made one blank.
QString pdfText(const QString &path);

// Each word of one page (or of the whole file) with its box in points, in reading order.
struct PdfWord
{
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
QList<PdfWord> pdfWords(const QString &path, int page = 0);

// From pdfinfo: the number of pages (-1 when unreadable) and the first page's size in points.
int pdfPageCount(const QString &path);
QSizeF pdfPageSize(const QString &path);

// From pdfimages: the number of pictures in the file (-1 when unreadable).
int pdfImageCount(const QString &path);

} // namespace kest::test

// Fails the test with the tool's own words when a run gave nothing to read.
#define KEST_VERIFY_TOOL(run, program)                                                             \
    QVERIFY2((run).ok(), qPrintable((run).failure(QStringLiteral(program))))
