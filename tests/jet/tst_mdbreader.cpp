// Reading Jet (.mdb) files through the child reader: the fixtures' typed values, the failures a
// desk meets (missing, empty, truncated, garbled files), output that cannot be believed, a
// reader that hangs, crashes or writes too much, and a fuzz run over mutated copies.
#include "devices/ScannedCard.h"
#include "jet/MdbTableReader.h"
#include "support/Fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace kest;

namespace {

// Path of the real reader program, taken from the KEST_MDB_DUMP build-time macro; every test that
// reads an actual .mdb file runs it, while readerThatMisbehavesIsStopped swaps in its own shell
// scripts and the parse tests need no process at all.
const QString kReaderProgram = QStringLiteral(KEST_MDB_DUMP);

// Turns a bare fixture file name into its full path through the shared support helper; the name is
// read as Latin-1, so only plain ASCII names are expected here.
QString fixture(const char *name) { return kest::test::fixturePath(QString::fromLatin1(name)); }

// Returns the whole fixture, or an empty array when the file cannot be opened; the fuzz test
// checks for that empty result itself, while the data functions would simply build their rows from
// nothing.
QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing first flushes every byte to disk before the permissions change and before a reader
    // process is started on the file.
    file.close();
    if (executable)
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Builds the UTC date-time the test expects the reader to produce for datetime columns; values
// that carry only a time of day are compared on the fixed base day with the time set.
QDateTime stored(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

const QVariant kNull;

} // namespace

// Each private slot is one Qt Test function, run in declaration order; every _data slot supplies
// the rows for the slot of the same name without the suffix.
class MdbReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scannerFileReadsByColumnName();
    void desksOwnFileReadsTypedValues();
    void rowsAreTakenAsTheyAreRead();
    void failuresOfTheFile_data();
    void failuresOfTheFile();
    void outputThatCannotBeBelievedIsRefused_data();
    void outputThatCannotBeBelievedIsRefused();
    void rowValuesAreReadAsTheirColumnsHaveThem_data();
    void rowValuesAreReadAsTheirColumnsHaveThem();
    void readerThatMisbehavesIsStopped_data();
    void readerThatMisbehavesIsStopped();
    void mutatedCopiesNeverTakeTheDeskDown();

private:
    // One temporary directory shared by every test of the class; case.mdb, reader.sh, cut.mdb and
    // the fuzz files are rewritten in it, and it is removed together with the object.
    QTemporaryDir m_dir;
};

// Qt Test runs this before any test function, so a missing fixture stops the whole class at once
// rather than failing each test on an empty read.
void MdbReaderTest::initTestCase()
{
    KEST_REQUIRE_FIXTURES(QStringLiteral("KEST.mdb"), QStringLiteral("db2.mdb"));
}

// Reads the scanner's single KEST table and checks its six text columns in order, then the row
// values by column position, and finally that a row limit cuts the read short.
void MdbReaderTest::scannerFileReadsByColumnName()
{
    const auto read =
        MdbTableReader(kReaderProgram).read(fixture("KEST.mdb"), {QStringLiteral("KEST")});
    QVERIFY(read.ok());
    QCOMPARE(read.tables.size(), 1);
    const MdbTable &table = read.tables.constFirst();
    QStringList columns;
    for (const MdbTable::Column &column : table.columns) {
        columns << column.name;
        QCOMPARE(column.type, MdbTable::Type::Text);
    }
    QCOMPARE(columns,
             (QStringList{QStringLiteral("name"), QStringLiteral("designation"),
                          QStringLiteral("company"), QStringLiteral("address1"),
                          QStringLiteral("tel"), QStringLiteral("email")}));
    // The lookup is expected to ignore letter case, so "TEL" finds the column "tel" at position 4,
    // while a name the table lacks gives -1.
    QCOMPARE(table.columnIndex(QStringLiteral("TEL")), 4);
    QCOMPARE(table.columnIndex(QStringLiteral("fax")), -1);
    QCOMPARE(table.rows.size(), 2);
    // The phone number is a Text column, so it stays a string, leading zero included, and is never
    // turned into a number.
    QCOMPARE(table.rows.at(0).at(4).toString(), QStringLiteral("02025550143"));
    QCOMPARE(table.rows.at(0).at(3).toString(), QStringLiteral("14 Canal Street, Pune"));
    QCOMPARE(table.rows.at(1).at(0).toString(), QStringLiteral("Tomas"));

    // Only the rows asked for are read.
    MdbTableReader::Limits first;
    // Everything else in Limits keeps its default; with maxRows at 1 only the first of the file's
    // two rows comes back, and the read still counts as ok.
    first.maxRows = 1;
    const auto one =
        MdbTableReader(kReaderProgram).read(fixture("KEST.mdb"), {QStringLiteral("KEST")}, first);
    QVERIFY(one.ok());
    QCOMPARE(one.tables.constFirst().rows.size(), 1);
}

// A single read returns three tables, in the order they were asked for, which the indexes 0, 1 and
// 2 below rely on.
void MdbReaderTest::desksOwnFileReadsTypedValues()
{
    // What the import of a whole desk database needs: every table asked for, NULL apart from
    // the empty text, whole numbers, doubles, dates and times of day.
    const auto read = MdbTableReader(kReaderProgram)
                          .read(fixture("db2.mdb"),
                                {QStringLiteral("visitor_information"),
                                 QStringLiteral("itemdetail"), QStringLiteral("login")});
    QVERIFY(read.ok());
    QCOMPARE(read.tables.size(), 3);
    const MdbTable &visits = read.tables.at(0);
    QCOMPARE(visits.rows.size(), 7);
    // Looks a value up by column name, so the checks below do not depend on where each column sits
    // in the table.
    const auto value = [&](int row, const char *column) {
        return visits.rows.at(row).at(visits.columnIndex(QLatin1String(column)));
    };
    // Whole-number columns are expected as qint64, while the contact number arrives as a double
    // because that is how its column stores it.
    QCOMPARE(value(0, "gatepass_num"), QVariant(qint64(1)));
    QCOMPARE(value(0, "contact_no"), QVariant(9812345678.0));
    QCOMPARE(value(0, "meeting_date"), QVariant(stored(2026, 3, 2)));
    // A time-in field holds only a time of day, so it arrives on the base day with 09:15 set.
    QCOMPARE(value(0, "timein"), QVariant(stored(1899, 12, 30, 9, 15)));
    QCOMPARE(value(1, "timeout"), QVariant(stored(1899, 12, 30, 12, 10, 30)));
    // NULL and the empty text stay apart: row 1's middle name is NULL, while row 2's is an empty
    // string that is not null.
    QVERIFY(value(1, "middle_name").isNull());
    QCOMPARE(value(2, "middle_name"), QVariant(QStringLiteral("")));
    QVERIFY(!value(2, "middle_name").isNull());
    QVERIFY(value(2, "timeout").isNull());
    QCOMPARE(value(2, "itemquantity"), QVariant(qint64(1)));
    QVERIFY(value(0, "itemquantity").isNull());
    QCOMPARE(value(4, "vist_company"), QVariant(QStringLiteral("Das & Co")));
    QCOMPARE(value(3, "address"), QVariant(QStringLiteral("3 Hill Road, Bandra, Mumbai")));
    QVERIFY(value(6, "gatepass_num").isNull());
    QCOMPARE(value(6, "item1"), QVariant(QStringLiteral("Laptop")));
    QCOMPARE(value(6, "item2"), QVariant(QStringLiteral("")));
    QVERIFY(value(0, "item1").isNull());
    // The trailing blank is kept exactly as the file stores it; nothing is trimmed on the way in.
    QCOMPARE(value(0, "purpose"), QVariant(QStringLiteral("Official ")));

    const MdbTable &items = read.tables.at(1);
    QCOMPARE(items.rows.size(), 3);
    // The whole first item row is compared at once: an integer, two texts and an integer, in
    // column order.
    QCOMPARE(
        items.rows.at(0),
        (QVariantList{qint64(3), QStringLiteral("SN-001"), QStringLiteral("Laptop"), qint64(1)}));
    QCOMPARE(items.rows.at(1).at(1), QVariant(QStringLiteral("")));

    const MdbTable &login = read.tables.at(2);
    QCOMPARE(login.rows.size(), 2);
    // The stored login value is compared as raw UTF-16 code units, which checks that text outside
    // ASCII passes through unchanged.
    QCOMPARE(login.rows.at(1).at(1).toString(),
             QString::fromUtf16(u"\u2678\u2629\u2630\u262A\u267B\u2677"));
}

// Reads the same two tables twice, once whole and once through a row callback, and expects
// identical rows in identical order, followed by a truncated file whose read is refused even
// though its rows were already handed out.
void MdbReaderTest::rowsAreTakenAsTheyAreRead()
{
    // The import takes each row as it comes, never the whole table: the same rows in the same
    // order, while the result's tables keep their columns and counts but no rows.
    const QStringList tables = {QStringLiteral("visitor_information"),
                                QStringLiteral("itemdetail")};
    // One reader object serves both reads, so the only difference between them is the callback.
    const MdbTableReader reader(kReaderProgram);
    const auto whole = reader.read(fixture("db2.mdb"), tables);
    QVERIFY(whole.ok());
    QList<std::pair<QString, QVariantList>> taken;
    const auto streamed = reader.read(fixture("db2.mdb"), tables, MdbTableReader::Limits{},
                                      [&](const MdbTable &table, QVariantList &row) {
                                          // QVERIFY inside the lambda records a failure and
                                          // returns from this call only; the table handed to the
                                          // callback must never collect any rows of its own.
                                          QVERIFY(table.rows.isEmpty());
                                          taken.append({table.name, row});
                                      });
    QVERIFY(streamed.ok());
    QCOMPARE(streamed.tables.size(), 2);
    QList<std::pair<QString, QVariantList>> expected;
    for (int t = 0; t < 2; ++t) {
        QVERIFY(streamed.tables.at(t).rows.isEmpty());
        // storedRows is the count the table itself records, and it must come out the same whether
        // the rows were streamed or collected.
        QCOMPARE(streamed.tables.at(t).storedRows, whole.tables.at(t).storedRows);
        QCOMPARE(streamed.tables.at(t).columns.size(), whole.tables.at(t).columns.size());
        for (const QVariantList &row : whole.tables.at(t).rows)
            expected.append({tables.at(t), row});
    }
    // The rows expected are every whole-read row, table by table and row by row, tagged with its
    // table name.
    QCOMPARE(taken, expected);

    // A table found short at its end is still refused, after its rows were taken.
    const QString cut = m_dir.filePath(QStringLiteral("cut.mdb"));
    // A cut after 27 whole pages, 27 × 4096 = 110592 bytes, is the same cut the failure data uses
    // to reach RowsMissing.
    QVERIFY(writeFile(cut, fixtureBytes("KEST.mdb").left(27 * 4096)));
    int rows = 0;
    const auto shortRead = reader.read(cut, {QStringLiteral("KEST")}, MdbTableReader::Limits{},
                                       [&](const MdbTable &, QVariantList &) { ++rows; });
    // The table's recorded count is only checked at its end, so a shortfall is reported after the
    // callback has already run, and no table is returned.
    QCOMPARE(shortRead.failure, MdbTableReader::Failure::RowsMissing);
    QVERIFY(shortRead.tables.isEmpty());
}

void MdbReaderTest::failuresOfTheFile_data()
{
    // A content of "-" means no file is written at all; an empty array means a file of zero
    // length.
    QTest::addColumn<QByteArray>("content"); // "-" for no file at all
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("failure");
    using F = MdbTableReader::Failure;
    const QByteArray scanner = fixtureBytes("KEST.mdb");
    QTest::newRow("missing file") << QByteArray("-") << QStringLiteral("KEST")
                                  << int(F::FileMissing);
    QTest::newRow("zero-length file")
        << QByteArray() << QStringLiteral("KEST") << int(F::NotReadable);
    // 2048 bytes is half of the first 4096-byte page.
    QTest::newRow("truncated in the first page")
        << scanner.left(2048) << QStringLiteral("KEST") << int(F::NotReadable);
    // 20000 bytes is four whole pages and part of a fifth; the test expects this cut to leave the
    // file unreadable.
    QTest::newRow("truncated before the catalog")
        << scanner.left(20000) << QStringLiteral("KEST") << int(F::NotReadable);
    // 40000 bytes is nine whole pages and part of a tenth; the file now opens, but the KEST table
    // cannot be found.
    QTest::newRow("truncated before the table")
        << scanner.left(40000) << QStringLiteral("KEST") << int(F::TableMissing);
    // Whole pages, the table's definition kept: only its own count of rows tells the cards
    // are gone.
    QTest::newRow("cut at a page boundary before the cards")
        << scanner.left(27 * 4096) << QStringLiteral("KEST") << int(F::RowsMissing);
    // Flips bits in every seventh byte of the first page, offsets 0, 7, … 4095, which is 586
    // bytes, and leaves the rest of the file intact.
    QByteArray garbled = scanner;
    for (qsizetype i = 0; i < 4096; i += 7)
        garbled[i] = char(0xA5 ^ garbled.at(i));
    QTest::newRow("garbled header page")
        << garbled << QStringLiteral("KEST") << int(F::NotReadable);
    // About 14000 bytes of comma-separated text, long enough to span several pages yet not a
    // database at all.
    QTest::newRow("text, not a database")
        << QByteArray("name,company\nMeera,Lakeside\n").repeated(500) << QStringLiteral("KEST")
        << int(F::NotReadable);
    QTest::newRow("another table's name")
        << scanner << QStringLiteral("CARDS") << int(F::TableMissing);
    // A table name that begins with dashes must reach the reader as a name and not be taken as an
    // option, so it is reported as a missing table.
    QTest::newRow("a name that looks like an option")
        << scanner << QStringLiteral("--rows") << int(F::TableMissing);
}

void MdbReaderTest::failuresOfTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, table);
    QFETCH(int, failure);
    const QString path = m_dir.filePath(QStringLiteral("case.mdb"));
    // Removes whatever an earlier row left behind, so the "missing file" row really finds no file.
    QFile::remove(path);
    if (content != "-")
        QVERIFY(writeFile(path, content));
    const auto read = MdbTableReader(kReaderProgram).read(path, {table});
    QCOMPARE(int(read.failure), failure);
    QVERIFY(read.tables.isEmpty());
    // Only these two failures name a table, and the name reported must be exactly the one that was
    // asked for.
    if (read.failure == MdbTableReader::Failure::TableMissing
        || read.failure == MdbTableReader::Failure::RowsMissing)
        QCOMPARE(read.table, table);
}

// Feeds hand-written reader output straight to the parser, with no process involved, to pin down
// what it accepts, what it refuses as NotReadable and what it reports as RowsMissing.
void MdbReaderTest::outputThatCannotBeBelievedIsRefused_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("failure");
    using F = MdbTableReader::Failure;
    // The header line declares table T with a recorded count of 1 and three columns: text, integer
    // and datetime.
    const QByteArray head =
        R"({"table":"T","stored":1,"columns":[{"name":"a","type":"text"},{"name":"n","type":"integer"},{"name":"d","type":"datetime"}]})"
        "\n";
    const QByteArray end = R"({"end":"T","rows":1})"
                           "\n";
    // Wraps a single row line between the header and an end line that reports 1 row, so a sound
    // row meets both the recorded count and the end count.
    const auto with = [&](const char *row) { return head + QByteArray(row) + '\n' + end; };
    // None means the output is believed; NotReadable is the refusal expected for every malformed
    // line.
    const int believed = int(F::None);
    const int refused = int(F::NotReadable);
    QTest::newRow("a sound table") << with(R"({"row":["x",1,"2026-03-02 09:15:00"]})") << believed;
    QTest::newRow("nulls") << with(R"({"row":[null,null,null]})") << believed;
    QTest::newRow("nothing at all") << QByteArray() << refused;
    QTest::newRow("not JSON") << with(R"(row: x, 1)") << refused;
    QTest::newRow("a column missing") << with(R"({"row":["x",1]})") << refused;
    QTest::newRow("a column too many") << with(R"({"row":["x",1,null,2]})") << refused;
    // The integer column receives the string "1", and the test expects that to be refused rather
    // than converted.
    QTest::newRow("text where a number belongs") << with(R"({"row":["x","1",null]})") << refused;
    QTest::newRow("a fraction in a whole number") << with(R"({"row":["x",1.5,null]})") << refused;
    // Both the date and the time must exist as written: the thirtieth of February and an hour of
    // 24 are each refused.
    QTest::newRow("no such date") << with(R"({"row":["x",1,"2026-02-30 09:15:00"]})") << refused;
    QTest::newRow("no such time") << with(R"({"row":["x",1,"2026-02-03 24:00:00"]})") << refused;
    QTest::newRow("a sign in the year")
        << with(R"({"row":["x",1,"+026-02-03 09:15:00"]})") << refused;
    QTest::newRow("a letter in the minutes")
        << with(R"({"row":["x",1,"2026-02-03 09:1x:00"]})") << refused;
    QTest::newRow("a date in another form")
        << with(R"({"row":["x",1,"2026/02/03 09:15:00"]})") << refused;
    // The end line claims 2 rows while only one was written, and the test expects NotReadable
    // rather than RowsMissing.
    QTest::newRow("rows counted wrong") << head
            + R"({"row":["x",1,null]})"
              "\n"
              R"({"end":"T","rows":2})"
              "\n" << refused;
    QTest::newRow("no end") << head
            + R"({"row":["x",1,null]})"
              "\n" << refused;
    // Anything after the end line, even an empty JSON object, refuses the whole output.
    QTest::newRow("lines after the end") << with(R"({"row":["x",1,null]})") + "{}\n" << refused;
    // The only table present is U while T was asked for, which the test expects to be refused as
    // unreadable rather than reported as a missing table.
    QTest::newRow("another table")
        << QByteArray(R"({"table":"U","stored":0,"columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"end":"U","rows":0})"
                      "\n")
        << refused;
    QTest::newRow("an unknown type")
        << QByteArray(R"({"table":"T","stored":0,"columns":[{"name":"a","type":"blob"}]})"
                      "\n"
                      R"({"end":"T","rows":0})"
                      "\n")
        << refused;
    // The rows of a damaged page are passed over: the table's own count tells.
    QTest::newRow("fewer rows than the table stores")
        << QByteArray(R"({"table":"T","stored":7,"columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"row":["x"]})"
                      "\n"
                      R"({"end":"T","rows":1})"
                      "\n")
        << int(F::RowsMissing);
    QTest::newRow("none of the rows the table stores")
        << QByteArray(R"({"table":"T","stored":7,"columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"end":"T","rows":0})"
                      "\n")
        << int(F::RowsMissing);
    // More rows than the recorded count is refused the same way as fewer: any mismatch gives
    // RowsMissing.
    QTest::newRow("more rows than the table stores")
        << QByteArray(R"({"table":"T","stored":0,"columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"row":["x"]})"
                      "\n"
                      R"({"end":"T","rows":1})"
                      "\n")
        << int(F::RowsMissing);
    // The recorded count is required and may not be negative; without a usable count the output is
    // refused outright.
    QTest::newRow("no stored count")
        << QByteArray(R"({"table":"T","columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"end":"T","rows":0})"
                      "\n")
        << refused;
    QTest::newRow("a stored count below zero")
        << QByteArray(R"({"table":"T","stored":-1,"columns":[{"name":"a","type":"text"}]})"
                      "\n"
                      R"({"end":"T","rows":0})"
                      "\n")
        << refused;
}

void MdbReaderTest::outputThatCannotBeBelievedIsRefused()
{
    QFETCH(QByteArray, output);
    QFETCH(int, failure);
    // parse is static and works on the output bytes alone, so these cases run without any reader
    // process.
    const auto read = MdbTableReader::parse(output, {QStringLiteral("T")});
    QCOMPARE(int(read.failure), failure);
    // ok() must be true exactly when the single table T came back, and false whenever no table
    // did.
    QCOMPARE(read.ok(), read.tables.size() == 1);
    if (read.failure == MdbTableReader::Failure::RowsMissing)
        QCOMPARE(read.table, QStringLiteral("T"));
}

// Row lines are read in two ways: the plain ones without a JSON document, any other through the
// JSON parser. Both must take the same lines, with the same values.
void MdbReaderTest::rowValuesAreReadAsTheirColumnsHaveThem_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QVariantList>("values"); // empty: the output is refused
    // The value every sample date string in these rows must become.
    const QDateTime quarterPast(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC);
    // Five columns per row: text, integer, double, datetime and decimal; the decimal is expected
    // to stay as its text "12.50".
    const auto values = [&](const QVariant &text, const QVariant &number, const QVariant &real) {
        return QVariantList{text, number, real, quarterPast, QStringLiteral("12.50")};
    };
    // An empty expected list marks a row whose output must be refused.
    const QVariantList refused;
    QTest::newRow("plain") << QByteArray(R"(["x",1,2.5,"2026-03-02 09:15:00","12.50"])")
                           << values(QStringLiteral("x"), qint64(1), 2.5);
    // The empty text stays a non-null empty QString, while each JSON null becomes an invalid
    // QVariant, whatever the column's type.
    QTest::newRow("nulls and empty text")
        << QByteArray(R"(["",null,null,null,null])")
        << QVariantList{QString(QLatin1String("")), QVariant(), QVariant(), QVariant(), QVariant()};
    QTest::newRow("escapes in a text")
        << QByteArray(R"(["a\"b\\c\u00e9\n\/",1,2.5,"2026-03-02 09:15:00","12.50"])")
        << values(QString::fromUtf8("a\"b\\c\u00e9\n/"), qint64(1), 2.5);
    QTest::newRow("UTF-8 as it comes")
        << QByteArray("[\"caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80\",1,2.5,"
                      "\"2026-03-02 09:15:00\",\"12.50\"]")
        << values(QString::fromUtf8("caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80"), qint64(1), 2.5);
    QTest::newRow("a byte order mark starting a text")
        << QByteArray("[\"\xEF\xBB\xBFx\",1,2.5,\"2026-03-02 09:15:00\",\"12.50\"]")
        << values(QStringLiteral("x"), qint64(1), 2.5); // the JSON parser drops the mark
    // A lone byte that does not form valid UTF-8 refuses the output rather than being replaced by
    // another character.
    QTest::newRow("a byte that is not UTF-8")
        << QByteArray("[\"caf\xE9\",1,2.5,\"2026-03-02 09:15:00\",\"12.50\"]") << refused;
    // A two-byte lead with no continuation byte after it is refused in the same way.
    QTest::newRow("a UTF-8 sequence cut short")
        << QByteArray("[\"caf\xC3\",1,2.5,\"2026-03-02 09:15:00\",\"12.50\"]") << refused;
    // The reader never writes these, and the JSON parser takes them.
    QTest::newRow("a control character as it comes")
        << QByteArray("[\"a\tb\",1,2.5,\"2026-03-02 09:15:00\",\"12.50\"]")
        << values(QStringLiteral("a\tb"), qint64(1), 2.5);
    // "1." is taken as the whole number 1.
    QTest::newRow("a point without digits")
        << QByteArray(R"(["x",1.,2.5,"2026-03-02 09:15:00","12.50"])")
        << values(QStringLiteral("x"), qint64(1), 2.5);
    QTest::newRow("spaces between the values")
        << QByteArray(R"([ "x" , 1 ,2.5, "2026-03-02 09:15:00" ,"12.50" ])")
        << values(QStringLiteral("x"), qint64(1), 2.5);
    // -1e3 is accepted in the integer column as -1000, and -25E-1 becomes the double -2.5.
    QTest::newRow("numbers in other JSON forms")
        << QByteArray(R"(["x",-1e3,-25E-1,"2026-03-02 09:15:00","12.50"])")
        << values(QStringLiteral("x"), qint64(-1000), -2.5);
    // 7.0 is accepted as the whole number 7, and 0 in the double column comes back typed as the
    // double 0.0.
    QTest::newRow("a whole number written with a fraction")
        << QByteArray(R"(["x",7.0,0,"2026-03-02 09:15:00","12.50"])")
        << values(QStringLiteral("x"), qint64(7), 0.0);
    // 2^53 is 9007199254740992, the largest magnitude up to which a double holds every whole
    // number exactly, and its negative is still accepted.
    QTest::newRow("the largest exact whole number")
        << QByteArray(R"(["x",-9007199254740992,1,"2026-03-02 09:15:00","12.50"])")
        << values(QStringLiteral("x"), qint64(-9007199254740992LL), 1.0);
    // 9007199254740994 is 2^53 + 2; a double can hold it exactly, yet it is refused because it
    // lies past 2^53.
    QTest::newRow("a whole number past the exact ones")
        << QByteArray(R"(["x",9007199254740994,1,"2026-03-02 09:15:00","12.50"])") << refused;
    // 1e999 overflows a double and is refused rather than read as infinity.
    QTest::newRow("a number too large for a double")
        << QByteArray(R"(["x",1,1e999,"2026-03-02 09:15:00","12.50"])") << refused;
    // A leading zero and a plus sign are both outside JSON's number syntax, and both refuse the
    // line.
    QTest::newRow("a leading zero")
        << QByteArray(R"(["x",01,2.5,"2026-03-02 09:15:00","12.50"])") << refused;
    QTest::newRow("a plus sign") << QByteArray(R"(["x",+1,2.5,"2026-03-02 09:15:00","12.50"])")
                                 << refused;
    // The escaped space is decoded before the date is checked, so the date still reads.
    QTest::newRow("a date with an escaped space")
        << QByteArray(R"(["x",1,2.5,"2026-03-02\u002009:15:00","12.50"])")
        << values(QStringLiteral("x"), qint64(1), 2.5);
    QTest::newRow("a number where a text belongs")
        << QByteArray(R"([1,1,2.5,"2026-03-02 09:15:00","12.50"])") << refused;
    QTest::newRow("text where a double belongs")
        << QByteArray(R"(["x",1,"2.5","2026-03-02 09:15:00","12.50"])") << refused;
    QTest::newRow("a word JSON does not have")
        << QByteArray(R"(["x",1,nul,"2026-03-02 09:15:00","12.50"])") << refused;
    // The text is never closed and the line ends at once, so the line cannot be parsed.
    QTest::newRow("an unfinished text") << QByteArray(R"(["x)") << refused;
}

void MdbReaderTest::rowValuesAreReadAsTheirColumnsHaveThem()
{
    QFETCH(QByteArray, row);
    QFETCH(QVariantList, values);
    // Builds a table whose recorded count and end count are both 2, with the sample row written
    // twice: first as a plain line, then with a cut list attached.
    const QByteArray output =
        R"({"table":"T","stored":2,"columns":[{"name":"a","type":"text"},{"name":"n","type":"integer"},)"
        R"({"name":"r","type":"double"},{"name":"d","type":"datetime"},{"name":"m","type":"decimal"}]})"
        "\n{\"row\":"
        + row + "}\n{\"row\":" + row + ",\"cut\":[0,2]}\n" + R"({"end":"T","rows":2})" + "\n";
    const auto read = MdbTableReader::parse(output, {QStringLiteral("T")});
    // For refused rows only the failure is checked; there is no table to compare.
    if (values.isEmpty()) {
        QCOMPARE(int(read.failure), int(MdbTableReader::Failure::NotReadable));
        return;
    }
    QVERIFY2(read.ok(), output.constData());
    const MdbTable &table = read.tables.constFirst();
    QCOMPARE(table.rows.size(), 2);
    // The first line is plain; the second, with its cut texts, always goes through the parser.
    for (const QVariantList &read : table.rows) {
        QCOMPARE(read.size(), values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Types are compared before values, so a qint64 1 can never pass where a double 1.0 is
            // expected, or the reverse.
            QCOMPARE(read.at(i).typeId(), values.at(i).typeId());
            QCOMPARE(read.at(i), values.at(i));
        }
    }
    // The one row line carrying the cut list [0,2] is expected to leave cutTexts at 2.
    QCOMPARE(table.cutTexts, 2);
}

void MdbReaderTest::readerThatMisbehavesIsStopped_data()
{
    // An empty script means no program file is written at all.
    QTest::addColumn<QByteArray>("script"); // empty: no reader program at all
    QTest::addColumn<int>("failure");
    using F = MdbTableReader::Failure;
    QTest::newRow("reader missing") << QByteArray() << int(F::ReaderMissing);
    // The script sends itself SIGSEGV, so the process ends abnormally and its output, empty here,
    // is refused.
    QTest::newRow("reader crashes")
        << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << int(F::NotReadable);
    // A 30-second sleep runs far past the 1500 ms limit set by the test, so the reader is expected
    // to be stopped as TimedOut.
    QTest::newRow("reader hangs") << QByteArray("#!/bin/sh\nexec sleep 30\n") << int(F::TimedOut);
    // yes repeats the line without end, so the output passes the 1 MiB limit and is reported as
    // TooLarge.
    QTest::newRow("reader writes without end")
        << QByteArray("#!/bin/sh\nexec yes '{\"row\":[1]}'\n") << int(F::TooLarge);
    // The output is complete and sound, but the exit status of 3 still refuses it.
    QTest::newRow("reader fails after sound lines") << QByteArray(
        "#!/bin/sh\necho "
        "'{\"table\":\"KEST\",\"stored\":0,\"columns\":[{\"name\":\"a\",\"type\":\"text\"}]}'\n"
        "echo '{\"end\":\"KEST\",\"rows\":0}'\nexit 3\n")
                                                    << int(F::NotReadable);
}

void MdbReaderTest::readerThatMisbehavesIsStopped()
{
    QFETCH(QByteArray, script);
    QFETCH(int, failure);
    const QString program = m_dir.filePath(QStringLiteral("reader.sh"));
    // Removes the script left by the previous row, so the "reader missing" row really finds no
    // program.
    QFile::remove(program);
    if (!script.isEmpty())
        QVERIFY(writeFile(program, script, true));
    MdbTableReader::Limits limits;
    limits.timeoutMs = 1500;
    // 1 << 20 is 1048576 bytes.
    limits.maxBytes = 1 << 20;
    QElapsedTimer timer;
    timer.start();
    const auto read =
        MdbTableReader(program).read(fixture("KEST.mdb"), {QStringLiteral("KEST")}, limits);
    QCOMPARE(int(read.failure), failure);
    // Ten seconds is far above the 1.5-second limit, while the sleeping script would run for 30,
    // so a reader that is not killed fails this check.
    QVERIFY2(timer.elapsed() < 10000, "the reader was not stopped in time");
}

void MdbReaderTest::mutatedCopiesNeverTakeTheDeskDown()
{
    // Copies of the scanner's file with bytes changed, integers set to extremes, pages copied
    // over others and the end cut off, each read as "&Update Visitor Record" reads it. Every
    // read ends with a card or a message for the desk, whatever the reader process did.
    const QByteArray original = fixtureBytes("KEST.mdb");
    QVERIFY(!original.isEmpty());
    constexpr int kPage = 4096;
    // Only whole pages are counted, so a partial last page is never picked as a target.
    const int pages = int(original.size() / kPage);
    // KEST_FUZZ_RUNS overrides the number of runs; otherwise the build-time default applies.
    const int runs = qEnvironmentVariableIsSet("KEST_FUZZ_RUNS")
        ? qEnvironmentVariableIntValue("KEST_FUZZ_RUNS")
        : KEST_FUZZ_DEFAULT_RUNS;
    // Each copy follows from its run number alone, so a failing run can be made again.
    const auto mutated = [&](int run) {
        // The seed is a fixed constant plus the run number.
        QRandomGenerator random(20261213u + quint32(run));
        QByteArray copy = original;
        // The pages that matter most (header, catalog, the table's definition) more often.
        const auto somePage = [&] {
            // One draw in three picks any page; the other two pick one of the first four pages, or
            // fewer when the file is shorter.
            return random.bounded(3) == 0 ? int(random.bounded(pages))
                                          : int(random.bounded(qMin(pages, 4)));
        };
        // run % 4 picks the kind of damage, so consecutive runs cycle through all four kinds.
        switch (run % 4) {
        case 0:
            // Between 1 and 32 random bytes, since the upper bound is exclusive, each at a random
            // offset within a chosen page.
            for (int n = int(random.bounded(1, 33)); n > 0; --n)
                copy[somePage() * kPage + int(random.bounded(kPage))] = char(random.bounded(256));
            break;
        case 1: {
            static const quint32 kExtremes[] = {0,          1,      0x7fffffff, 0x80000000,
                                                0xffffffff, 0xffff, 0x1000};
            for (int n = int(random.bounded(1, 9)); n > 0; --n) {
                // An even offset from 0 to 4094 within the page, where 1 to 8 extreme values are
                // written four bytes each, least significant byte first.
                const int at = somePage() * kPage + int(random.bounded(kPage / 2)) * 2;
                const quint32 value = kExtremes[random.bounded(int(std::size(kExtremes)))];
                // Stops at the end of the copy, so a value written near the last byte is cut short
                // instead of growing the copy.
                for (int b = 0; b < 4 && at + b < copy.size(); ++b)
                    copy[at + b] = char((value >> (8 * b)) & 0xff);
            }
            break;
        }
        case 2: {
            // The source page may be any page, the target itself included, in which case the copy
            // is unchanged.
            const int from = int(random.bounded(pages));
            const int to = somePage();
            copy.replace(qsizetype(to) * kPage, kPage,
                         original.mid(qsizetype(from) * kPage, kPage));
            break;
        }
        case 3:
            // Cuts to a length from 0 to one byte short of the whole, then, half the time and only
            // if anything is left, changes one random byte.
            copy.truncate(int(random.bounded(int(copy.size()))));
            if (!copy.isEmpty() && random.bounded(2))
                copy[int(random.bounded(int(copy.size())))] = char(random.bounded(256));
            break;
        }
        return copy;
    };

    // A few desks' worth of readers at once: each reader is a process of its own.
    struct Outcome
    {
        bool written = false;
        ScannedCardReader::Failure failure = ScannedCardReader::Failure::None;
        bool explained = false; // a failure comes with a message
    };
    QList<Outcome> outcomes(runs);
    // Hands out run numbers: each post-increment is atomic, so every run is taken by exactly one
    // worker.
    std::atomic<int> nextRun{0};
    QList<QThread *> workers;
    // Between 1 and 4 workers, depending on the machine's ideal thread count.
    for (int worker = 0; worker < qBound(1, QThread::idealThreadCount(), 4); ++worker) {
        // worker is captured by value so each thread keeps its own index; everything else is
        // shared by reference.
        workers << QThread::create([&, worker] {
            // Each worker writes its own file, so concurrent runs never overwrite each other's
            // copy.
            const QString path = m_dir.filePath(QStringLiteral("fuzz-%1.mdb").arg(worker));
            const ScannedCardReader reader{MdbTableReader(kReaderProgram)};
            for (int run = nextRun++; run < runs; run = nextRun++) {
                Outcome &outcome = outcomes[run];
                outcome.written = writeFile(path, mutated(run));
                if (!outcome.written)
                    continue;
                const ScannedCardReader::Result read = reader.read(path);
                outcome.failure = read.failure;
                // A run counts as explained when it gave a card, or when its failure has a
                // non-empty message for the desk.
                outcome.explained =
                    read.ok() || !ScannedCardReader::message(read.failure, path).isEmpty();
            }
        });
        workers.constLast()->start();
    }
    for (QThread *worker : std::as_const(workers)) {
        // Every worker is waited for before it is deleted and before any outcome is read.
        worker->wait();
        delete worker;
    }
    QMap<ScannedCardReader::Failure, int> counts;
    for (int run = 0; run < runs; ++run) {
        const Outcome &outcome = outcomes.at(run);
        // The run number goes into the failure message, so the same copy can be made again from
        // it.
        QVERIFY2(outcome.written && outcome.explained, qPrintable(QString::number(run)));
        ++counts[outcome.failure];
    }
    using F = ScannedCardReader::Failure;
    qInfo("%d mutated copies: %d gave a card, %d not readable, %d without the table, %d without "
          "a card",
          runs, counts.value(F::None), counts.value(F::NotReadable), counts.value(F::TableMissing),
          counts.value(F::NoCard));
    // A copy is always written before it is read, so FileMissing must never occur, even when the
    // copy was cut to nothing.
    QCOMPARE(counts.value(F::FileMissing), 0);
}

// Runs the tests on a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(MdbReaderTest)
#include "tst_mdbreader.moc"
