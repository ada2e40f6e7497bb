// Which of the old file's visits keep their gate pass number, which unnumbered copies fold into
// their visit and which rows get a new number: decided from the rows alone.
#include "legacy/ImportedRows.h"

#include <QSet>
#include <QTest>

using namespace kest;

namespace {

// Marks NULL both in row descriptions and in numberedRows' output; an empty field is an empty
// text, not NULL.
const QString kNull = QStringLiteral("~");

// "pass|first|middle|timein|item1|timeout", "~" for NULL; every other column NULL.
QList<ImportedRow> visitRows(const QStringList &described)
{
    // Each row first gets one NULL per column of the table, then the six described fields are set
    // at their columns by name, so every other column stays NULL.
    const Schema::Declaration &table = deskTable(QStringLiteral("visitor_information"));
    const QStringList columns = {QStringLiteral("gatepass_num"), QStringLiteral("first_name"),
                                 QStringLiteral("middle_name"),  QStringLiteral("timein"),
                                 QStringLiteral("item1"),        QStringLiteral("timeout")};
    QList<ImportedRow> rows;
    for (const QString &text : described) {
        ImportedRow row;
        // File rows count from 1 in the order given, matching the expected values of the
        // unnumbered column.
        row.fileRow = int(rows.size()) + 1;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            row.values << QVariant();
        // A description must hold all six fields, since fields.at is read for each of the six
        // columns.
        const QStringList fields = text.split(QLatin1Char('|'));
        for (qsizetype f = 0; f < columns.size(); ++f) {
            const QString &field = fields.at(f);
            if (field == kNull)
                continue;
            const int at = columnOf(table, columns.at(f));
            // The gate pass number is stored as a whole number and every other field as text; "~"
            // fields were skipped above and stay NULL.
            row.values[at] = f == 0 ? QVariant(field.toLongLong()) : QVariant(field);
        }
        rows << row;
    }
    return rows;
}

// "number item1", with " folded" when a copy's items were taken in.
QStringList numberedRows(const QList<ImportedRow> &rows)
{
    // Prints each row as its number and item1, "~" for a NULL item1, with " folded" added when a
    // copy was taken in, e.g. "1 Drill folded".
    const Schema::Declaration &table = deskTable(QStringLiteral("visitor_information"));
    const int number = columnOf(table, QStringLiteral("gatepass_num"));
    const int item = columnOf(table, QStringLiteral("item1"));
    QStringList lines;
    for (const ImportedRow &row : rows) {
        const QVariant &items = row.values.at(item);
        lines << QStringLiteral("%1 %2%3")
                     .arg(row.values.at(number).toLongLong())
                     .arg(items.isNull() ? kNull : items.toString(),
                          row.folded ? QStringLiteral(" folded") : QString());
    }
    return lines;
}

} // namespace

class VisitNumberingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void visitsAreNumberedAndCopiesFolded_data();
    void visitsAreNumberedAndCopiesFolded();
    void valuesPackAndUnpack();
};

void VisitNumberingTest::visitsAreNumberedAndCopiesFolded_data()
{
    QTest::addColumn<QStringList>("rows");
    // The largest gate pass number already on the desk; a null QVariant means the desk holds none.
    QTest::addColumn<QVariant>("largestStored");
    QTest::addColumn<QStringList>("numbered");
    QTest::addColumn<QList<int>>("unnumbered"); // file rows, in file order
    QTest::addColumn<int>("folded");
    // One past the larger of the file's and the desk's largest numbers: 3 and 7 with none stored
    // give 8, 3 with 20 stored gives 21, and nothing numbered gives 1.
    QTest::addColumn<qint64>("firstNewNumber");

    const QVariant none;
    // The visit and its copy share the first name and time in; the copy has no number, an empty
    // middle name where the visit's is NULL, and Drill as item1.
    const QString visit = QStringLiteral("1|Ann|~|09:15:00|~|~");
    const QString copy = QStringLiteral("~|Ann||09:15:00|Drill|~");
    QTest::newRow("numbered visits keep their numbers")
        << QStringList{QStringLiteral("3|Ann|~|09:00:00|~|~"),
                       QStringLiteral("7|Bo|~|09:00:00|~|~")}
        << none << QStringList{QStringLiteral("3 ~"), QStringLiteral("7 ~")} << QList<int>{} << 0
        << qint64(8);
    QTest::newRow("new numbers follow the desk's largest when it is larger")
        << QStringList{QStringLiteral("3|Ann|~|09:00:00|~|~"),
                       QStringLiteral("~|Bo|~|09:00:00|~|~")}
        << QVariant(qint64(20)) << QStringList{QStringLiteral("3 ~")} << QList<int>{2} << 0
        << qint64(21);
    QTest::newRow("nothing numbered anywhere: new numbers start at 1")
        << QStringList{QStringLiteral("~|Ann|~|09:00:00|~|~"),
                       QStringLiteral("~|Bo|~|09:00:00|~|~")}
        << none << QStringList{} << QList<int>{1, 2} << 0 << qint64(1);
    // The middle name NULL in one and empty in the other: alike.
    QTest::newRow("the printed copy folds into its visit")
        << QStringList{visit, copy} << none << QStringList{QStringLiteral("1 Drill folded")}
        << QList<int>{} << 1 << qint64(2);
    QTest::newRow("a copy before its visit folds too")
        << QStringList{copy, visit} << none << QStringList{QStringLiteral("1 Drill folded")}
        << QList<int>{} << 1 << qint64(2);
    // The time in differs, 09:20 against 09:15, so row 2 is not folded and stays unnumbered.
    QTest::newRow("another time in is a visit of its own")
        << QStringList{visit, QStringLiteral("~|Ann||09:20:00|Drill|~")} << none
        << QStringList{QStringLiteral("1 ~")} << QList<int>{2} << 0 << qint64(2);
    // The visit's Pen and the copy's Drill differ, so there is no fold; as these rows show, a copy
    // folds only into a visit whose item1 is NULL or the same.
    QTest::newRow("a visit's own items are kept")
        << QStringList{QStringLiteral("1|Ann|~|09:15:00|Pen|~"), copy} << none
        << QStringList{QStringLiteral("1 Pen")} << QList<int>{2} << 0 << qint64(2);
    QTest::newRow("a copy of the visit's own items folds")
        << QStringList{QStringLiteral("1|Ann|~|09:15:00|Drill|~"), copy} << none
        << QStringList{QStringLiteral("1 Drill folded")} << QList<int>{} << 1 << qint64(2);
    // The copy has a time out that its visit lacks, so it does not fold.
    QTest::newRow("a copy with a time out of its own is a visit of its own")
        << QStringList{visit, QStringLiteral("~|Ann||09:15:00|Drill|10:00:00")} << none
        << QStringList{QStringLiteral("1 ~")} << QList<int>{2} << 0 << qint64(2);
    QTest::newRow("a copy with its visit's time out folds")
        << QStringList{QStringLiteral("1|Ann|~|09:15:00|~|10:00:00"),
                       QStringLiteral("~|Ann||09:15:00|Drill|10:00:00")}
        << none << QStringList{QStringLiteral("1 Drill folded")} << QList<int>{} << 1 << qint64(2);
    // A visit takes in only one copy: Saw finds visit 1 already holding Drill and is left
    // unnumbered as row 3.
    QTest::newRow("two copies: the second is a visit of its own")
        << QStringList{visit, copy, QStringLiteral("~|Ann||09:15:00|Saw|~")} << none
        << QStringList{QStringLiteral("1 Drill folded")} << QList<int>{3} << 1 << qint64(2);
    // Both visits fit the copy, and visit 2, the nearest before it, takes it.
    QTest::newRow("the nearest visit before the copy takes it")
        << QStringList{visit, QStringLiteral("2|Ann|~|09:15:00|~|~"), copy} << none
        << QStringList{QStringLiteral("1 ~"), QStringLiteral("2 Drill folded")} << QList<int>{} << 1
        << qint64(3);
    QTest::newRow("with no visit before it, the first after takes it")
        << QStringList{copy, visit, QStringLiteral("2|Ann|~|09:15:00|~|~")} << none
        << QStringList{QStringLiteral("1 Drill folded"), QStringLiteral("2 ~")} << QList<int>{} << 1
        << qint64(3);
    // Drill goes to visit 3, Saw passes over 3 to 2, and Pen goes to 1: each copy takes the
    // nearest visit before it that has not yet taken one.
    QTest::newRow("copies after three visits take them from the nearest back")
        << QStringList{visit,
                       QStringLiteral("2|Ann|~|09:15:00|~|~"),
                       QStringLiteral("3|Ann|~|09:15:00|~|~"),
                       copy,
                       QStringLiteral("~|Ann||09:15:00|Saw|~"),
                       QStringLiteral("~|Ann||09:15:00|Pen|~")}
        << none
        << QStringList{QStringLiteral("1 Pen folded"), QStringLiteral("2 Saw folded"),
                       QStringLiteral("3 Drill folded")}
        << QList<int>{} << 3 << qint64(4);
    // Both copies come before every visit: Drill takes visit 1, Saw passes over it to visit 2, and
    // visit 3 takes none.
    QTest::newRow("copies before three visits take them from the nearest on")
        << QStringList{copy, QStringLiteral("~|Ann||09:15:00|Saw|~"), visit,
                       QStringLiteral("2|Ann|~|09:15:00|~|~"),
                       QStringLiteral("3|Ann|~|09:15:00|~|~")}
        << none
        << QStringList{QStringLiteral("1 Drill folded"), QStringLiteral("2 Saw folded"),
                       QStringLiteral("3 ~")}
        << QList<int>{} << 2 << qint64(4);
    // Drill passes over visit 2 (Pen) and takes visit 1, whose item1 is NULL; Cup finds 3 (Saw)
    // and 2 (Pen) unfit and 1 taken, so it takes visit 4 after it, whose Cup matches.
    QTest::newRow("a copy passes over visits whose items do not fit, before and after")
        << QStringList{QStringLiteral("1|Ann|~|09:15:00|~|~"),
                       QStringLiteral("2|Ann|~|09:15:00|Pen|~"),
                       copy,
                       QStringLiteral("3|Ann|~|09:15:00|Saw|~"),
                       QStringLiteral("~|Ann||09:15:00|Cup|~"),
                       QStringLiteral("4|Ann|~|09:15:00|Cup|~")}
        << none
        << QStringList{QStringLiteral("1 Drill folded"), QStringLiteral("2 Pen"),
                       QStringLiteral("3 Saw"), QStringLiteral("4 Cup folded")}
        << QList<int>{} << 2 << qint64(5);
    // The second row repeats number 5 and would fit as a copy, yet it is listed unnumbered as row
    // 2, and the next new number is 6.
    QTest::newRow("a number twice: the later row is renumbered, never folded")
        << QStringList{QStringLiteral("5|Ann|~|09:15:00|~|~"),
                       QStringLiteral("5|Ann|~|09:15:00|Drill|~")}
        << none << QStringList{QStringLiteral("5 ~")} << QList<int>{2} << 0 << qint64(6);
}

void VisitNumberingTest::visitsAreNumberedAndCopiesFolded()
{
    QFETCH(QStringList, rows);
    QFETCH(QVariant, largestStored);
    QFETCH(QStringList, numbered);
    QFETCH(QList<int>, unnumbered);
    QFETCH(int, folded);
    QFETCH(qint64, firstNewNumber);

    // The fold keys' hashes made inside, made as the reader makes them, and all alike (as if
    // every row's values shared one hash); and the first row of each number kept packed, as a
    // visit stored while the file is read is: the rows are numbered and folded the same.
    const Schema::Declaration &table = deskTable(QStringLiteral("visitor_information"));
    const int number = columnOf(table, QStringLiteral("gatepass_num"));
    // Hashing 0 leaves copiedHash unset, 1 computes it from the row's values, and 2 gives every
    // row the same hash 7, so equal hashes alone must not fold rows; all six runs must give the
    // same result.
    for (const int hashing : {0, 1, 2}) {
        for (const bool packing : {false, true}) {
            QList<ImportedRow> read = visitRows(rows);
            QSet<qint64> seen;
            for (ImportedRow &row : read) {
                if (hashing == 1)
                    row.copiedHash = copiedHash(table, row.values);
                else if (hashing == 2)
                    row.copiedHash = 7;
                const QVariant pass = row.values.at(number);
                // The dereference relies on PackedValues::of accepting these rows, which hold only
                // whole numbers, texts and NULL; later rows of the same number keep their values
                // unpacked.
                if (packing && !pass.isNull() && !seen.contains(pass.toLongLong())) {
                    seen.insert(pass.toLongLong());
                    row.packed = *PackedValues::of(row.values);
                    row.values = QVariantList();
                }
            }
            VisitNumbering numbering = numberVisits(read, largestStored);
            // Numbered rows are unpacked so that numberedRows can read their values; unnumbered
            // rows are compared only by fileRow and are left as they are.
            for (ImportedRow &row : numbering.numbered)
                row.unpack();
            // QCOMPARE returns from the test at the first mismatch, so the remaining combinations
            // are not run after one fails.
            QCOMPARE(numberedRows(numbering.numbered), numbered);
            QList<int> unnumberedRows;
            for (const ImportedRow &row : numbering.unnumbered)
                unnumberedRows << row.fileRow;
            QCOMPARE(unnumberedRows, unnumbered);
            QCOMPARE(numbering.folded, folded);
            QCOMPARE(numbering.firstNewNumber, firstNewNumber);
        }
    }
}

// A visit's values packed and unpacked again: texts (empty, non-ASCII, long), whole numbers and
// NULL come back as they were; a value of another kind, or a broken text, is not packed.
void VisitNumberingTest::valuesPackAndUnpack()
{
    // 70000 characters, more than a 16-bit count can hold, none of them ASCII.
    const QString longText(70000, QChar(0x00e9));
    // Index 2 is a NULL with no type, index 3 a NULL text and index 4 an empty text; the last
    // value is -(2^53 + 1), which a double cannot hold exactly, so any pass through floating point
    // would change it.
    const QVariantList values = {QVariant(qint64(42)),
                                 QVariant(QStringLiteral("Rahul")),
                                 QVariant(),
                                 QVariant(QMetaType(QMetaType::QString)),
                                 QVariant(QStringLiteral("")),
                                 QVariant(QStringLiteral("Nür Åsa, 5 Lake View Road")),
                                 QVariant(longText),
                                 QVariant(qint64(-9007199254740993))};
    const std::optional<PackedValues> packed = PackedValues::of(values);
    QVERIFY(packed);
    const QVariantList unpacked = packed->unpacked();
    QCOMPARE(unpacked.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QCOMPARE(unpacked.at(i).isNull(), values.at(i).isNull());
        // at(i) reads a single value straight from the packed form and must agree with unpacked().
        QCOMPARE(packed->at(i).isNull(), values.at(i).isNull());
        if (values.at(i).isNull())
            continue;
        // Whole numbers come back as qint64, not as some other number type.
        QCOMPARE(unpacked.at(i).typeId(), values.at(i).typeId());
        QCOMPARE(unpacked.at(i), values.at(i));
        QCOMPARE(packed->at(i), values.at(i));
    }
    QVERIFY(!unpacked.at(4).toString().isNull()); // the empty text stays a text, not NULL

    // A double is not packed, and neither is a text holding a lone high surrogate; both give an
    // empty optional.
    QVERIFY(!PackedValues::of({QVariant(1.5)}));
    QVERIFY(!PackedValues::of({QVariant(QString(QChar(0xd800)))}));
}

// QTEST_APPLESS_MAIN creates no application object; these tests use no widgets and no event loop.
QTEST_APPLESS_MAIN(VisitNumberingTest)
#include "tst_visitnumbering.moc"
