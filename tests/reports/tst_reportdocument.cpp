// The printed report read back from real PDF files with pdftotext and pdfinfo: title, version
// caption, headings and rows of every layout; headings and page numbers on every page of a
// long report; an empty report; a long value wrapped, never cut; a file that cannot be written.
#include "reports/ReportDocument.h"
#include "support/PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

using Rows = QList<QStringList>;
// Registering Rows and ReportLayout as metatypes lets QTest::addColumn and QFETCH carry them as
// data-driven columns.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(ReportLayout)

namespace {

// Whether everything printed on the page stays above its page number ("Page n of m", the
// lowest line), and the page number is there.
bool footerClear(const QString &path, int page, int pages)
{
    // Each word comes with its place on the page; a larger top means lower on the page, so the
    // page number, being the lowest line, has the largest top.
    const QList<PdfWord> words = pdfWords(path, page);
    // The footer is the lowest "Page" word. If a cell also holds "Page" higher up, the lowest one
    // still wins.
    const PdfWord *footer = nullptr;
    for (const PdfWord &word : words) {
        if (word.text == QLatin1String("Page") && (!footer || word.top > footer->top))
            footer = &word;
    }
    // No "Page" word at all means the page number is missing, and that counts as a failure.
    if (!footer)
        return false;
    QStringList footerLine;
    for (const PdfWord &word : words) {
        // A word whose top is within half a unit of the footer's top is on the footer line. For
        // example, a top of 780.2 against 780.0 is collected there instead of being checked for
        // overlap.
        if (qAbs(word.top - footer->top) < 0.5) {
            footerLine << word.text;
            continue;
        }
        // Any other word whose bottom reaches below the footer's top overlaps the page number. The
        // warning names the page and the word so a failure can be traced.
        if (word.bottom > footer->top) {
            qWarning().noquote() << "page" << page << ":" << word.text << "reaches the page number";
            return false;
        }
    }
    // The footer words, joined by single spaces, must equal pageOf exactly, e.g. "Page 2 of 3".
    // Any extra word on that line makes the check fail.
    return footerLine.join(QLatin1Char(' ')) == reporttext::pageOf(page, pages);
}

// Shorthand that builds a QString from a UTF-8 literal.
QString s(const char *text) { return QString::fromUtf8(text); }

// A report of `count` rows of the gate pass layout, each row told by its pass number.
Report gatePassRows(int count)
{
    // Starts with no rows; the loop below appends them in pass-number order.
    Report report{ReportLayout::GatePassWise, {}};
    // Pass numbers run from 1001 to 1000+count, so each printed row is known by its first word.
    // Odd rows carry an Out Time and even rows leave it empty: i=1 gives "10:15:00", i=2 gives
    // nothing.
    for (int i = 1; i <= count; ++i)
        report.rows << QStringList{QString::number(1000 + i),
                                   s("Rahul Sharma"),
                                   s("Acme"),
                                   s("Anil Mehta"),
                                   s("03/02/2026"),
                                   s("09:15:00"),
                                   i % 2 ? s("10:15:00") : QString()};
    return report;
}

} // namespace

class ReportDocumentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void holdsTitleHeadingsAndRows_data();
    void holdsTitleHeadingsAndRows();
    void longReportRepeatsHeadingsAndNumbersPages();
    void emptyReportShowsHeadingsOnly();
    void longValueWrapsInItsColumn();
    void cellTallerThanAPageRunsOnOverTheNextPages();
    void rowsFillingTheLastPageLeaveTheCreditAPageOfItsOwn();
    void unwritableFileGivesFalse();

private:
    // Every PDF goes into the temporary folder, which QTemporaryDir removes when the test object
    // is destroyed.
    QString pdf(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// Every test writes into m_dir, so an invalid folder is caught once here instead of as scattered
// write failures.
void ReportDocumentTest::initTestCase() { QVERIFY(m_dir.isValid()); }

// Each case gives a layout, its rows and the lines expected in order: title, version caption,
// headings, then one line per row. The test itself appends the credit and page number.
void ReportDocumentTest::holdsTitleHeadingsAndRows_data()
{
    QTest::addColumn<ReportLayout>("layout");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("lines");

    // Empty cells such as a missing middle name or Out Time print nothing, so the expected line
    // just closes up around them, e.g. "Sunita Rao Human Resources ...".
    QTest::newRow("visitor-wise")
        << ReportLayout::VisitorWise
        << Rows{{s("Anil"), s("Kumar"), s("Mehta"), s("Accounts"), s("03/01/2026"), s("09:01:00"),
                 s("10:01:00")},
                {s("Sunita"), QString(), s("Rao"), s("Human Resources"), s("03/02/2026"),
                 s("09:02:00"), QString()}}
        << QStringList{s("VISITOR INFORMATION REPORT"), s("KEST VER. 1.0"),
                       s("Emp First Name Emp Middle Name Emp Last Name Department Meeting Date In "
                         "Time Out Time"),
                       s("Anil Kumar Mehta Accounts 03/01/2026 09:01:00 10:01:00"),
                       s("Sunita Rao Human Resources 03/02/2026 09:02:00")};
    // A comma inside a value, as in "Acme, Ltd", is printed as ordinary text.
    QTest::newRow("employee-wise")
        << ReportLayout::EmployeeWise
        << Rows{{s("Rahul"), s("S"), s("Sharma"), s("Acme, Ltd"), s("03/01/2026"), s("09:01:00"),
                 s("10:01:00")}}
        << QStringList{
               s("EMPLOYEE INFORMATION REPORT"), s("KEST VER. 1.0"),
               s("Vist First Name Vist Middle Name Vist Last Name Company Date In Time Out Time"),
               s("Rahul S Sharma Acme, Ltd 03/01/2026 09:01:00 10:01:00")};
    QTest::newRow("gate pass")
        << ReportLayout::GatePassWise
        << Rows{{s("17"), s("Priya Nair"), s("Gamma"), s("Anil Mehta"), s("03/02/2026"),
                 s("09:03:00"), s("10:03:00")}}
        << QStringList{
               s("VISITOR INFORMATION REPORT/GATEPASS"), s("KEST VER. 1.0"),
               s("Pass No. Visitor Name Company Employee Name Meeting Date In Time Out Time"),
               s("17 Priya Nair Gamma Anil Mehta 03/02/2026 09:03:00 10:03:00")};
    // Two empty cells in the middle and at the end of the equipment row vanish from the printed
    // line.
    QTest::newRow("equipment")
        << ReportLayout::EquipmentWise
        << Rows{{s("Priya"), s("Charger"), s("Bag"), QString(), s("09:03:00"), s("10:03:00"),
                 s("03/02/2026"), s("Nair"), QString()}}
        << QStringList{
               s("EQUIPMENT DETAIL REPORT"), s("KEST VER. 1.0"),
               s("Vist_Name Item 1 Item 2 Item 3 In Time Out Time In Date LastName Out Date"),
               s("Priya Charger Bag 09:03:00 10:03:00 03/02/2026 Nair")};
}

void ReportDocumentTest::holdsTitleHeadingsAndRows()
{
    QFETCH(ReportLayout, layout);
    QFETCH(Rows, rows);
    QFETCH(QStringList, lines);
    const QString path = pdf("layout.pdf");
    // writePdf returns true once the file is written.
    QVERIFY(ReportDocument(Report{layout, rows}).writePdf(path));
    QStringList expected = lines;
    // The credit is simplified so its whitespace matches the lines read back. A report of a few
    // rows always ends "Page 1 of 1".
    expected << reporttext::credit().simplified() << s("Page 1 of 1");
    // Comparing whole lists checks the order and that nothing else is printed.
    QCOMPARE(pdfLines(path), expected);
}

void ReportDocumentTest::longReportRepeatsHeadingsAndNumbersPages()
{
    // 300 rows are enough to force at least four pages.
    const Report report = gatePassRows(300);
    const QString path = pdf("long.pdf");
    QVERIFY(ReportDocument(report).writePdf(path));
    const int pages = pdfPageCount(path);
    // On failure, the message shows how many pages there were.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));

    const QString headings = report.headings().join(QLatin1Char(' '));
    QStringList passesSeen;
    for (int page = 1; page <= pages; ++page) {
        const QStringList lines = pdfLines(path, page);
        QVERIFY(!lines.isEmpty());
        // The title only opens the report; the headings open every page.
        const int headingLine = page == 1 ? 2 : 0;
        QCOMPARE(lines.value(headingLine), headings);
        QCOMPARE(lines.contains(report.title()), page == 1);
        // The page number is the last line of every page.
        QCOMPARE(lines.constLast(), reporttext::pageOf(page, pages));
        // The credit appears only on the last page.
        QCOMPARE(lines.contains(reporttext::credit().simplified()), page == pages);
        for (const QString &line : lines) {
            // Only row lines contain the visitor name, and their first word is the pass number.
            if (line.contains(QLatin1String("Rahul Sharma")))
                passesSeen << line.section(QLatin1Char(' '), 0, 0);
        }
    }
    // Every row once, in order.
    QCOMPARE(passesSeen.size(), 300);
    QCOMPARE(passesSeen.first(), s("1001"));
    QCOMPARE(passesSeen.last(), s("1300"));
    // Writing the same report a second time must give the same page count, so pagination does not
    // depend on an earlier write.
    QCOMPARE(ReportDocument(report).writePdf(pdf("again.pdf")), true);
    QCOMPARE(pdfPageCount(pdf("again.pdf")), pages);
}

void ReportDocumentTest::emptyReportShowsHeadingsOnly()
{
    // An employee report with no rows at all.
    const Report report{ReportLayout::EmployeeWise, {}};
    const QString path = pdf("empty.pdf");
    QVERIFY(ReportDocument(report).writePdf(path));
    QCOMPARE(pdfPageCount(path), 1);
    // Still exactly one page, with the title, caption, headings, credit and page number and
    // nothing else.
    QCOMPARE(pdfLines(path),
             (QStringList{report.title(), reporttext::versionCaption(),
                          report.headings().join(QLatin1Char(' ')),
                          reporttext::credit().simplified(), s("Page 1 of 1")}));
}

void ReportDocumentTest::longValueWrapsInItsColumn()
{
    // Builds a 40-word company name, "word1 word2 … word40", far wider than its column.
    QString company;
    for (int i = 1; i <= 40; ++i)
        company += QStringLiteral("word%1 ").arg(i);
    company = company.trimmed();
    Report report = gatePassRows(2);
    // Index 2 is the Company cell of the first row.
    report.rows[0][2] = company;
    const QString path = pdf("wrapped.pdf");
    QVERIFY(ReportDocument(report).writePdf(path));
    // Every word is printed, in its column, over several lines.
    const QStringList lines = pdfLines(path);
    QString joined = lines.join(QLatin1Char(' '));
    // The last word has no space after it, so a bare match is also accepted.
    for (int i = 1; i <= 40; ++i)
        QVERIFY2(joined.contains(QStringLiteral("word%1 ").arg(i))
                     || joined.contains(QStringLiteral("word%1").arg(i)),
                 qPrintable(QString::number(i)));
    int linesWithWords = 0;
    for (const QString &line : lines)
        linesWithWords += line.contains(QLatin1String("word")) ? 1 : 0;
    // More than one line containing "word" shows the value wrapped instead of being cut off.
    QVERIFY(linesWithWords > 1);
}

void ReportDocumentTest::cellTallerThanAPageRunsOnOverTheNextPages()
{
    // A 10,001-character address: numbered words, so each can be found again.
    QString address;
    // Words are "w" plus five zero-padded digits, e.g. i=7 gives "w00007 ", 7 characters each. At
    // i=1429 the size reaches 10003, and truncating to 10001 leaves the last word as "w0142",
    // which still counts as a word.
    for (int i = 1; address.size() < 10001; ++i)
        address += QStringLiteral("w%1 ").arg(i, 5, 10, QLatin1Char('0'));
    address.truncate(10001);
    // The words expected back, in order.
    const QStringList words = address.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Report report = gatePassRows(3);
    // The tall cell goes in the middle row, so there are rows to check both before and after it.
    report.rows[1][2] = address;
    const QString path = pdf("tall.pdf");
    QVERIFY(ReportDocument(report).writePdf(path));
    const int pages = pdfPageCount(path);
    // 10,001 characters in one column need at least three pages.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

    QStringList found;
    QStringList passes;
    for (int page = 1; page <= pages; ++page) {
        // On every page, nothing may run into the footer, including the part of the cell that
        // continues.
        QVERIFY(footerClear(path, page, pages));
        const QStringList lines = pdfLines(path, page);
        // The headings open every page, after the title and caption on page 1.
        QCOMPARE(lines.value(page == 1 ? 2 : 0), report.headings().join(QLatin1Char(' ')));
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("Rahul Sharma")))
                passes << line.section(QLatin1Char(' '), 0, 0);
            // Compiled once. It matches only whole words like "w00042", so pass numbers and other
            // cells are not picked up.
            static const QRegularExpression addressWord(QStringLiteral("^w\\d+$"));
            for (const QString &word : line.split(QLatin1Char(' '))) {
                if (addressWord.match(word).hasMatch())
                    found << word;
            }
        }
        QCOMPARE(lines.contains(reporttext::credit().simplified()), page == pages);
    }
    // Every word of the address once, in order, and the rows before and after it.
    QCOMPARE(found, words);
    QCOMPARE(passes, (QStringList{s("1001"), s("1002"), s("1003")}));
}

void ReportDocumentTest::rowsFillingTheLastPageLeaveTheCreditAPageOfItsOwn()
{
    // How many rows the first page holds, from a report that runs on.
    const QString longPath = pdf("full.pdf");
    // 200 rows overflow the first page, so counting its rows gives the page's capacity.
    QVERIFY(ReportDocument(gatePassRows(200)).writePdf(longPath));
    int perPage = 0;
    for (const QString &line : pdfLines(longPath, 1))
        perPage += line.contains(QLatin1String("Rahul Sharma")) ? 1 : 0;
    // A guard against a page that holds almost nothing, which would make the next check
    // meaningless.
    QVERIFY(perPage > 10);

    // Exactly that many: the page is full, and the credit goes on a page of its own.
    const Report report = gatePassRows(perPage);
    const QString path = pdf("exact.pdf");
    QVERIFY(ReportDocument(report).writePdf(path));
    // Page 1 holds the rows, and page 2 exists only for the credit.
    QCOMPARE(pdfPageCount(path), 2);
    const QStringList first = pdfLines(path, 1);
    QCOMPARE(first.filter(QLatin1String("Rahul Sharma")).size(), perPage);
    QVERIFY(!first.contains(reporttext::credit().simplified()));
    // Even with no rows, page 2 repeats the headings before the credit and the page number.
    QCOMPARE(pdfLines(path, 2),
             (QStringList{report.headings().join(QLatin1Char(' ')),
                          reporttext::credit().simplified(), s("Page 2 of 2")}));
    QVERIFY(footerClear(path, 1, 2));
    QVERIFY(footerClear(path, 2, 2));
}

void ReportDocumentTest::unwritableFileGivesFalse()
{
    // The subfolder does not exist, so writePdf must report failure instead of throwing or
    // creating it.
    QVERIFY(!ReportDocument(gatePassRows(1))
                 .writePdf(m_dir.filePath(QStringLiteral("no/such/folder/report.pdf"))));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ReportDocumentTest)
#include "tst_reportdocument.moc"
