/*
 * Runs poppler's command-line tools as child processes and turns what they print into values a
 * test can compare: non-empty lines, words with their boxes, page counts, page sizes and picture
 * counts. runPopplerTool records one run in a ToolRun. readOrWarn wraps it, logging a failure but
 * still handing the run back. So each reader parses whatever output came through, and a failed run
 * gives an empty list, empty text, -1 or an invalid size rather than stopping the test. pageRange
 * supplies the -f/-l options that pdfLines and pdfWords share.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace kest::test {

QString ToolRun::failure(const QString &program) const
{
    // A run that never started has no stderr to report, so the message names the package to
    // install instead.
    if (!started)
        return program + QStringLiteral(" is missing: install poppler-utils");
    return program + QStringLiteral(": ") + errors;
}

ToolRun runPopplerTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    QProcess process;
    process.start(program, arguments);
    // Waits up to 10 s for the tool to start; if it does not, exitCode stays -1 and ok() is false.
    run.started = process.waitForStarted(10000);
    if (!run.started)
        return run;
    // Waits up to 60 s for the tool to end; a run that times out keeps exitCode -1 and carries
    // Qt's error string, so ok() is false.
    if (!process.waitForFinished(60000)) {
        run.errors = process.errorString();
        return run;
    }
    // A crashed tool reports -1 rather than whatever exitCode() holds, so ok() is false for a
    // crash too.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

namespace {

QStringList pageRange(int page)
{
    // Page 0 or below adds no options, so the tool reads every page; page 3 gives "-f 3 -l 3".
    if (page <= 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page)};
}

ToolRun readOrWarn(const QString &program, const QStringList &arguments)
{
    const ToolRun run = runPopplerTool(program, arguments);
    if (!run.ok())
        qWarning().noquote() << run.failure(program);
    return run;
}

} // namespace

QStringList pdfLines(const QString &path, int page)
{
    // "-" sends the text to stdout, which ToolRun captures. simplified() then turns "  Name
    // Priya " into "Name Priya", and lines of only blanks or form feeds are dropped.
    const ToolRun run = readOrWarn(QStringLiteral("pdftotext"),
                                   QStringList{QStringLiteral("-layout")} + pageRange(page)
                                       + QStringList{path, QStringLiteral("-")});
    QStringList lines;
    for (const QString &line : run.output.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

QString pdfText(const QString &path)
{
    return readOrWarn(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).output.simplified();
}

QList<PdfWord> pdfWords(const QString &path, int page)
{
    const ToolRun run = readOrWarn(QStringLiteral("pdftotext"),
                                   QStringList{QStringLiteral("-bbox")} + pageRange(page)
                                       + QStringList{path, QStringLiteral("-")});
    // Static, so the pattern is compiled once per process. Captures 1 to 4 are xMin, yMin, xMax
    // and yMax, and capture 5 is the word's text exactly as it stands between the tags.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" )re"
                       R"re(yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(run.output); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        words << PdfWord{found.captured(5), found.captured(1).toDouble(),
                         found.captured(2).toDouble(), found.captured(3).toDouble(),
                         found.captured(4).toDouble()};
    }
    return words;
}

int pdfPageCount(const QString &path)
{
    const ToolRun run = readOrWarn(QStringLiteral("pdfinfo"), {path});
    // MultilineOption lets ^ match at the start of each line of pdfinfo's output, not only at the
    // start of the whole text.
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+))"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run.output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &path)
{
    // "Page size:    419.528 x 595.276 pts (A5)"
    const ToolRun run = readOrWarn(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch match = size.match(run.output);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

int pdfImageCount(const QString &path)
{
    // A heading line and a rule line, then one line per picture.
    const ToolRun run = readOrWarn(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (!run.ok())
        return -1;
    // After trimming, output with only the heading and rule lines gives 2 lines and so 0 pictures;
    // three pictures give 5 lines and so 3.
    return int(run.output.trimmed().split(QLatin1Char('\n')).size()) - 2;
}

} // namespace kest::test
