// The result grid's rows and the CSV file written from them.
#include "search/CsvExport.h"
#include "search/VisitGridModel.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using namespace kest;

namespace {

// Builds a first-name search result with `rows` rows of kColumnCount cells each. Column 0 holds
// `firstName` and every other cell reads "r<row>c<column>", so row 2, column 5 holds "r2c5". A
// test can then tell rows apart, and tell which search's rows the model holds.
SearchResult resultOf(int rows, const QString &firstName = QStringLiteral("Rahul"))
{
    SearchResult result;
    result.searchCase = SearchCase::FirstName;
    // Headings come from VisitSearch for the same case, so the header checks below see what a real
    // first-name search would give.
    result.headings = VisitSearch::headings(SearchCase::FirstName);
    for (int row = 0; row < rows; ++row) {
        QVariantList cells;
        for (int column = 0; column < VisitSearch::kColumnCount; ++column)
            cells << (column == 0 ? firstName : QStringLiteral("r%1c%2").arg(row).arg(column));
        result.rows.append(cells);
    }
    return result;
}

} // namespace

// Tests of VisitRows, VisitGridModel and the CSV writers on rows built in memory, with no
// database.
class VisitGridTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cellsShowAsTheDeskShowsThem_data();
    void cellsShowAsTheDeskShowsThem();
    void repeatedTextsAreKeptApart();
    void secondSearchReplacesTheRows();
    void clearingKeepsRowsButNotTexts();
    void csvQuotesWhatNeedsIt_data();
    void csvQuotesWhatNeedsIt();
    void csvHoldsHeadingsAndEveryRow();
};

// Registered so a CellKind can travel through a QTest data column.
Q_DECLARE_METATYPE(kest::CellKind)

void VisitGridTest::cellsShowAsTheDeskShowsThem_data()
{
    // Each row gives the kind of column 5, the value as a driver might hand it over, and the exact
    // text the grid must show for it.
    QTest::addColumn<CellKind>("kind");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // Wraps UTF-8 literals as QString variants, so text cells hold strings as a driver returns
    // them.
    const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
    QTest::newRow("text kept as stored") << CellKind::Text << text("Official ") << "Official ";
    QTest::newRow("NULL text empty") << CellKind::Text << QVariant() << QString();
    // 9876543210 does not fit in 32 bits, so this checks that the number is shown in full.
    QTest::newRow("number") << CellKind::Number << QVariant(qint64(9876543210)) << "9876543210";
    // A visit of an older file without a gate pass number: no number, not 0.
    QTest::newRow("NULL number empty") << CellKind::Number << QVariant() << QString();
    // A typed but null variant, the form a NULL bigint column takes; it must also show empty, not
    // "0".
    QTest::newRow("NULL number of the database empty")
        << CellKind::Number << QVariant(QMetaType(QMetaType::LongLong)) << QString();
    // A whole-valued real is shown as digits, with no decimal point or exponent.
    QTest::newRow("number stored as a real")
        << CellKind::Number << QVariant(9876543210.0) << "9876543210";
    // Text that does not read as a number is shown unchanged in a number column.
    QTest::newRow("number stored as text") << CellKind::Number << text("12ab") << "12ab";
    QTest::newRow("telephone digits") << CellKind::Number << text("9876543210") << "9876543210";
    // Telephone numbers stored as text keep their leading zero, which converting them to an
    // integer would lose.
    QTest::newRow("telephone with a leading zero")
        << CellKind::Number << text("02025550143") << "02025550143";
    QTest::newRow("telephone zero") << CellKind::Number << text("0") << "0";
    // Dates are shown day first with dashes, so "2026-03-02" is shown as "02-03-2026".
    QTest::newRow("ISO date day first") << CellKind::Date << text("2026-03-02") << "02-03-2026";
    QTest::newRow("date value") << CellKind::Date << QVariant(QDate(2026, 3, 2)) << "02-03-2026";
    // Only the date part of a date-time text is shown.
    QTest::newRow("date and time") << CellKind::Date << text("2026-03-02 00:00:00") << "02-03-2026";
    // There is no 30 February, so the text does not parse as a date and is shown exactly as
    // stored.
    QTest::newRow("no date kept as stored") << CellKind::Date << text("2026-02-30") << "2026-02-30";
    QTest::newRow("NULL date empty") << CellKind::Date << QVariant() << QString();
    QTest::newRow("time") << CellKind::Time << text("09:05:07") << "09:05:07";
    // A one-digit hour is padded, so "9:05:07" becomes "09:05:07".
    QTest::newRow("time with one hour digit") << CellKind::Time << text("9:05:07") << "09:05:07";
    // A time stored as a full date-time shows only its time part, whether a blank or a 'T'
    // separates the two.
    QTest::newRow("time after a date")
        << CellKind::Time << text("1899-12-30 14:15:00") << "14:15:00";
    QTest::newRow("time after an ISO date")
        << CellKind::Time << text("1899-12-30T14:15:00.000") << "14:15:00";
    QTest::newRow("time value") << CellKind::Time << QVariant(QTime(23, 59, 59)) << "23:59:59";
    // Hour 25 is no valid time, so the stored text is shown unchanged.
    QTest::newRow("no time kept as stored") << CellKind::Time << text("25:00:00") << "25:00:00";
    QTest::newRow("NULL time out empty") << CellKind::Time << QVariant() << QString();
}

void VisitGridTest::cellsShowAsTheDeskShowsThem()
{
    QFETCH(CellKind, kind);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // Only column 5 gets the kind under test; the other columns keep the kinds of a
    // value-initialised Kinds.
    VisitRows::Kinds kinds{};
    kinds[5] = kind;
    VisitRows rows(kinds);
    // The cells on either side of column 5 show that its conversion touches no other cell. Column
    // 4, an empty variant, must read as an empty string.
    rows.append({QStringLiteral("before"), {}, {}, {}, {}, stored, QStringLiteral("after")});
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.text(0, 5), shown);
    QCOMPARE(rows.text(0, 5).isEmpty(), shown.isEmpty());
    QCOMPARE(rows.text(0, 4), QString());
    QCOMPARE(rows.text(0, 0), QStringLiteral("before"));
    QCOMPARE(rows.text(0, 6), QStringLiteral("after"));
}

void VisitGridTest::repeatedTextsAreKeptApart()
{
    // Texts kept once for several rows still read back as their own rows' texts.
    VisitRows rows;
    // The names hold an exact repeat ("Asha", "Ravi"), a repeat that differs only in letter case,
    // and a null. Shared storage of texts must keep every one of them on its own row.
    const QStringList names = {QStringLiteral("Asha"),
                               QStringLiteral("Ravi"),
                               QStringLiteral("Asha"),
                               QStringLiteral("asha"),
                               QString(),
                               QStringLiteral("Ravi")};
    for (const QString &name : names)
        rows.append({name, QStringLiteral("Acme")});
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(rows.text(row, 0), names.at(row));
        QCOMPARE(rows.text(row, 1), QStringLiteral("Acme"));
    }
    QCOMPARE(rows.compare(0, 3, 0), 0); // letter case ignored when ordering
    QVERIFY(rows.compare(4, 0, 0) < 0); // NULL first
    // "Asha" sorts before "Ravi", so compare() is negative when the first row sorts first.
    QVERIFY(rows.compare(0, 1, 0) < 0);
}

void VisitGridTest::secondSearchReplacesTheRows()
{
    VisitGridModel model;
    // The first result has 10 rows; the second, of 3 rows, must replace them rather than add to
    // them.
    model.setResult(resultOf(10, QStringLiteral("Rahul")));
    QCOMPARE(model.rowCount(), 10);
    model.setResult(resultOf(3, QStringLiteral("Priya")));
    QCOMPARE(model.rowCount(), 3);
    // The column count does not change with the number of rows.
    QCOMPARE(model.columnCount(), 14);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data().toString(), QStringLiteral("Priya"));
    // In the first-name case, column 3 is the telephone column.
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tel.No."));
    // Cells are read only.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void VisitGridTest::clearingKeepsRowsButNotTexts()
{
    VisitGridModel model;
    model.setResult(resultOf(4));
    // The spy shows clearTexts() reports the blanking as a single dataChanged, not one signal per
    // cell.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.clearTexts();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 14);
    // After clearing, cells and headings read as empty while the row and column counts stay as
    // they were.
    QCOMPARE(model.index(2, 5).data().toString(), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
    // A later setResult() fills the texts again.
    model.setResult(resultOf(1));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Rahul"));
}

void VisitGridTest::csvQuotesWhatNeedsIt_data()
{
    // Each row gives a cell text and the exact CSV field it must become.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("Acme") << QStringLiteral("Acme");
    QTest::newRow("empty") << QString() << QString();
    // A comma inside the text makes the field quoted.
    QTest::newRow("comma") << QStringLiteral("Delta, Ltd") << QStringLiteral("\"Delta, Ltd\"");
    // Quotes inside the text are doubled and the whole field is quoted: `"Jr"` becomes `""Jr""`
    // within the outer quotes.
    QTest::newRow("quote") << QStringLiteral("D'Souza \"Jr\"")
                           << QStringLiteral("\"D'Souza \"\"Jr\"\"\"");
    QTest::newRow("line break") << QStringLiteral("Flat 2\r\nBlock B")
                                << QStringLiteral("\"Flat 2\r\nBlock B\"");
    // A field that ends in a blank is quoted, so the blank stays part of the value.
    QTest::newRow("trailing blank kept")
        << QStringLiteral("Official ") << QStringLiteral("\"Official \"");
    // A cell a spreadsheet would run as a formula stays text behind a leading quote.
    QTest::newRow("formula =") << QStringLiteral("=HYPERLINK(\"http://x.example\",\"Hi\")")
                               << QStringLiteral(
                                      "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Hi\"\")\"");
    // A leading '+', '-' or '@' gets the apostrophe too. Nothing else in these texts calls for
    // quotes, so none are added.
    QTest::newRow("formula +") << QStringLiteral("+1+2") << QStringLiteral("'+1+2");
    QTest::newRow("formula -") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
    QTest::newRow("formula @") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    // A leading tab also gets the apostrophe, and the tab itself is kept.
    QTest::newRow("tab first") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
    // A leading CR gets the apostrophe and, because it is a line break, quotes as well.
    QTest::newRow("CR first") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
    // An '=' that is not the first character leaves the text as it is.
    QTest::newRow("= inside") << QStringLiteral("A=B") << QStringLiteral("A=B");
    // Control characters are dropped; tab, line breaks and other text stay exact.
    QTest::newRow("NUL and ESC dropped")
        << QStringLiteral("Ac\0me\x1b[31m") << QStringLiteral("Acme[31m");
    // The NUL is dropped before the first character is checked, so the '=' that follows counts as
    // leading and gets the apostrophe.
    QTest::newRow("dropped NUL then =") << QStringLiteral("\0=1") << QStringLiteral("'=1");
    QTest::newRow("inner tab kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("non-ASCII kept")
        << QStringLiteral("Müller – Zürich") << QStringLiteral("Müller – Zürich");
    // A character outside the Basic Multilingual Plane is held as a surrogate pair, and both
    // halves must survive the control filter.
    QTest::newRow("beyond the first plane kept")
        << QString::fromUtf8("Caf\u00e9 \U0001F600") << QString::fromUtf8("Caf\u00e9 \U0001F600");
    // U+0085 is a C1 control, so it is dropped like NUL and ESC.
    QTest::newRow("C1 control dropped") << QString::fromUtf8("A\u0085B") << QStringLiteral("AB");
    QTest::newRow("comma beside non-ASCII")
        << QString::fromUtf8("Gonçalves, Sá") << QString::fromUtf8("\"Gonçalves, Sá\"");
    QTest::newRow("quote last") << QStringLiteral("6\"") << QStringLiteral("\"6\"\"\"");
    // A leading blank, like a trailing one, makes the field quoted.
    QTest::newRow("blank first") << QStringLiteral(" Pune") << QStringLiteral("\" Pune\"");
    QTest::newRow("line feed alone") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    // A tab inside the text stays unquoted, but a trailing tab is treated like a trailing blank
    // and quoted.
    QTest::newRow("tab last quoted") << QStringLiteral("a\t") << QStringLiteral("\"a\t\"");
    // The wide blank U+3000 counts as a blank at either end.
    QTest::newRow("wide blank last quoted")
        << QString::fromUtf8("Tokyo\u3000") << QString::fromUtf8("\"Tokyo\u3000\"");
    QTest::newRow("wide blank first quoted")
        << QString::fromUtf8("\u3000Tokyo") << QString::fromUtf8("\"\u3000Tokyo\"");
}

void VisitGridTest::csvQuotesWhatNeedsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    // csvField() gives the field as a QString.
    QCOMPARE(csvField(text), field);
    // The same bytes as the file gets them.
    QByteArray appended("x,");
    appendCsvField(appended, text);
    QCOMPARE(appended, "x," + field.toUtf8());
}

void VisitGridTest::csvHoldsHeadingsAndEveryRow()
{
    SearchResult result;
    result.headings = {QStringLiteral("Visitor First Name"), QStringLiteral("Company"),
                       QStringLiteral("Time Out")};
    // The null third cell becomes an empty field. "Zoë" goes out unquoted as UTF-8, and "Delta,
    // Ltd" is quoted because of its comma.
    result.rows.append({QStringLiteral("Zoë"), QStringLiteral("Delta, Ltd"), QVariant()});
    result.rows.append(
        {QStringLiteral("Priya"), QStringLiteral("Gamma"), QStringLiteral("12:00:00")});
    VisitGridModel model;
    model.setResult(std::move(result));

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // writeCsv() writes the headings line and then every row, each line ending in CR LF, the last
    // one included.
    QVERIFY(writeCsv(model, buffer));
    QCOMPARE(buffer.data(),
             QStringLiteral("Visitor First Name,Company,Time Out\r\n"
                            "Zoë,\"Delta, Ltd\",\r\n"
                            "Priya,Gamma,12:00:00\r\n")
                 .toUtf8());
}

QTEST_APPLESS_MAIN(VisitGridTest)
#include "tst_visitgrid.moc"
