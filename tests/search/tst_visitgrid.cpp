// The result grid's rows and the CSV file written from them.
#include "search/CsvExport.h"
#include "search/VisitGridModel.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using namespace kest;

namespace {

SearchResult resultOf(int rows, const QString &firstName = QStringLiteral("Rahul"))
{
    SearchResult result;
    result.searchCase = SearchCase::FirstName;
    result.headings = VisitSearch::headings(SearchCase::FirstName);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < VisitSearch::kColumnCount; ++column)
            result.cells << (column == 0 ? firstName : QStringLiteral("r%1c%2").arg(row).arg(column));
    }
    return result;
}

} // namespace

class VisitGridTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondSearchReplacesTheRows();
    void clearingKeepsRowsButNotTexts();
    void csvQuotesWhatNeedsIt_data();
    void csvQuotesWhatNeedsIt();
    void csvHoldsHeadingsAndEveryRow();
};

void VisitGridTest::secondSearchReplacesTheRows()
{
    VisitGridModel model;
    model.setResult(resultOf(10, QStringLiteral("Rahul")));
    QCOMPARE(model.rowCount(), 10);
    model.setResult(resultOf(3, QStringLiteral("Priya")));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 14);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data().toString(), QStringLiteral("Priya"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tel.No."));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void VisitGridTest::clearingKeepsRowsButNotTexts()
{
    VisitGridModel model;
    model.setResult(resultOf(4));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.clearTexts();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 14);
    QCOMPARE(model.index(2, 5).data().toString(), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
    model.setResult(resultOf(1));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Rahul"));
}

void VisitGridTest::csvQuotesWhatNeedsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("Acme") << QStringLiteral("Acme");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("Delta, Ltd") << QStringLiteral("\"Delta, Ltd\"");
    QTest::newRow("quote") << QStringLiteral("D'Souza \"Jr\"")
                           << QStringLiteral("\"D'Souza \"\"Jr\"\"\"");
    QTest::newRow("line break") << QStringLiteral("Flat 2\r\nBlock B")
                                << QStringLiteral("\"Flat 2\r\nBlock B\"");
    QTest::newRow("trailing blank kept") << QStringLiteral("Official ")
                                         << QStringLiteral("\"Official \"");
    // A cell a spreadsheet would run as a formula stays text behind a leading quote.
    QTest::newRow("formula =") << QStringLiteral("=HYPERLINK(\"http://x.example\",\"Hi\")")
                               << QStringLiteral("\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Hi\"\")\"");
    QTest::newRow("formula +") << QStringLiteral("+1+2") << QStringLiteral("'+1+2");
    QTest::newRow("formula -") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
    QTest::newRow("formula @") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    QTest::newRow("tab first") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
    QTest::newRow("CR first") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
    QTest::newRow("= inside") << QStringLiteral("A=B") << QStringLiteral("A=B");
    // Control characters are dropped; tab, line breaks and other text stay exact.
    QTest::newRow("NUL and ESC dropped") << QStringLiteral("Ac\0me\x1b[31m")
                                         << QStringLiteral("Acme[31m");
    QTest::newRow("dropped NUL then =") << QStringLiteral("\0=1") << QStringLiteral("'=1");
    QTest::newRow("inner tab kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("non-ASCII kept") << QStringLiteral("Müller – Zürich")
                                    << QStringLiteral("Müller – Zürich");
}

void VisitGridTest::csvQuotesWhatNeedsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void VisitGridTest::csvHoldsHeadingsAndEveryRow()
{
    SearchResult result;
    result.headings = {QStringLiteral("Visitor First Name"), QStringLiteral("Company"),
                       QStringLiteral("Time Out")};
    result.cells = {QStringLiteral("Zoë"), QStringLiteral("Delta, Ltd"), QString(),
                    QStringLiteral("Priya"), QStringLiteral("Gamma"), QStringLiteral("12:00:00")};
    VisitGridModel model;
    model.setResult(result);

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(writeCsv(model, buffer));
    QCOMPARE(buffer.data(),
             QStringLiteral("Visitor First Name,Company,Time Out\r\n"
                            "Zoë,\"Delta, Ltd\",\r\n"
                            "Priya,Gamma,12:00:00\r\n")
                 .toUtf8());
}

QTEST_APPLESS_MAIN(VisitGridTest)
#include "tst_visitgrid.moc"
