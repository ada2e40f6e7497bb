// A file of announced visits read before anything is stored: every bad line named by its
// number and reason, the good ones kept apart so the desk can take them.
#include "expected/ExpectedVisitFile.h"
#include "expected/ExpectedVisitStore.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

const QDate kToday(2026, 3, 2);
// Header in the usual column order; cases that append rows to it number their first data row 2.
const QByteArray kHeader = "first_name,last_name,host,purpose,date\n";

// Pairs a test desk with a store on the desk's connection, acting as user DESK1. desk is declared
// before store so it is built first; store's initializer reads desk.ctx.db, so swapping the two
// members would hand it a connection not yet built.
struct FileDesk
{
    TestDesk desk;
    ExpectedVisitStore store{desk.ctx.db, QStringLiteral("DESK1")};

    // Adds hosts E001 and E002 so host ids in the files can resolve. Returns false if either the
    // database or the seeding failed, and the callers then print the database error.
    bool seed()
    {
        SeedData seed(desk.database);
        seed.employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                      QStringLiteral("Rao"), QStringLiteral("FIN"))
            .employee(QStringLiteral("E002"), QStringLiteral("Bina"), QString(),
                      QStringLiteral("Shah"), QStringLiteral("FIN"));
        return desk.database.ok() && seed.ok();
    }
};

// Flattens the problems into "line: reason" strings, so a whole list compares in one QCOMPARE and
// a failure shows every line that differs.
QStringList problemsOf(const ExpectedVisitFile::Reading &reading)
{
    QStringList all;
    for (const ExpectedVisitFile::Problem &problem : reading.problems)
        all << QStringLiteral("%1: %2").arg(problem.line).arg(problem.reason);
    return all;
}

} // namespace

class ExpectedVisitFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesAreCheckedOneByOne_data();
    void linesAreCheckedOneByOne();
    void everyColumnIsRead();
    void aThousandLinesWithTheBadOnesNamed();
};

// Each row gives the file's bytes, the numbers of the lines expected good, and the problems
// expected, in file order.
void ExpectedVisitFileTest::linesAreCheckedOneByOne_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("goodLines");
    QTest::addColumn<QStringList>("problems");

    const QList<int> none;
    // Host ids match in either case (e002), the purpose matches in either case, and both the ISO
    // date and 05-03-2026 are accepted.
    QTest::newRow("two good lines")
        << kHeader + "Priya,Menon,E001,Official,2026-03-02\nAna,Ruiz,e002,personal,05-03-2026\n"
        << QList<int>{2, 3} << QStringList();
    // Columns are found by header name, ignoring case and reading "Last Name" as last_name, so
    // their order does not matter.
    QTest::newRow("columns in another order, names in capitals")
        << QByteArray("Date,Purpose,Host,Last Name,First Name\n2026-03-03,Official,E001,Menon,"
                      "Priya\n")
        << QList<int>{2} << QStringList();
    // The byte order mark and CR LF endings must not end up in the first or last column name, and
    // the semicolon is taken as the separator.
    QTest::newRow("semicolons, CR LF line ends and a byte order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "first_name;last_name;host;purpose;date\r\nPriya;Menon;E001;Official;"
                      "2026-03-02\r\n")
        << QList<int>{2} << QStringList();
    QTest::newRow("quoted comma, quote and line break")
        << QByteArray("first_name,last_name,host,purpose,date,note\n"
                      "Priya,Menon,E001,Official,2026-03-02,\"Gate 2, then \"\"B\"\"\nask\"\n"
                      "Ana,Ruiz,E404,Official,2026-03-02,\n")
        << QList<int>{2} << QStringList{QStringLiteral("4: the host is no employee's id")};
    QTest::newRow("blank lines are skipped")
        << kHeader + "\nPriya,Menon,E001,Official,2026-03-02\n\n"
        << QList<int>{3} << QStringList();
    QTest::newRow("header only") << kHeader << none << QStringList();

    QTest::newRow("every bad line by number and reason")
        << kHeader
            + "Priya,Menon,E001,Official,2026-03-02\n"
              ",Menon,E001,Official,2026-03-02\n"
              "Priya,Menon,E001,Official,2026-03-01\n"
              "Priya,Menon,E001,Official,31-02-2026\n"
              "Priya,Menon,E001,Sales,2026-03-02\n"
              "Priya,Menon,E001,Official\n"
              "Priya,Menon,,Official,2026-03-02\n"
              "Ana,Ruiz,E002,Official,2026-03-04\n"
        << QList<int>{2, 9}
        << QStringList{
               QStringLiteral("3: the first name is missing, longer than 25 characters or a "
                              "number"),
               QStringLiteral("4: the date is missing, not a date, or a day already over"),
               QStringLiteral("5: the date is missing, not a date, or a day already over"),
               QStringLiteral("6: the purpose is neither Official nor Personal"),
               QStringLiteral("7: 4 fields where the header names 5"),
               QStringLiteral("8: the host is no employee's id")};
    // 9:30 with a single hour digit is accepted. A window whose end comes before its start, or
    // that has only one end, is refused.
    QTest::newRow("times")
        << QByteArray("first_name,last_name,host,purpose,date,from,until\n"
                      "Priya,Menon,E001,Official,2026-03-02,9:30,11:00\n"
                      "Priya,Menon,E001,Official,2026-03-02,half past nine,11:00\n"
                      "Priya,Menon,E001,Official,2026-03-02,11:00,09:30\n"
                      "Priya,Menon,E001,Official,2026-03-02,11:00,\n")
        << QList<int>{2}
        << QStringList{QStringLiteral("3: the time \"half past nine\" is not hh:mm"),
                       QStringLiteral("4: the time window needs both its start and its end, the "
                                      "end after the start"),
                       QStringLiteral("5: the time window needs both its start and its end, the "
                                      "end after the start")};
    QTest::newRow("a quote never closed")
        << kHeader + "Priya,Menon,E001,Official,2026-03-02\nAna,\"Ruiz,E002,Official,2026-03-02\n"
        << QList<int>{2}
        << QStringList{QStringLiteral("3: a quoted field is never closed: the rest of the file "
                                      "is not read")};

    QTest::newRow("a needed column missing")
        << QByteArray("first_name,last_name,purpose,date\nPriya,Menon,Official,2026-03-02\n")
        << none << QStringList{QStringLiteral("1: the header lacks the column \"host\"")};
    QTest::newRow("an unknown column")
        << QByteArray("first_name,last_name,host,purpose,date,badge\n") << none
        << QStringList{QStringLiteral("1: the header names an unknown column \"badge\"")};
    // Header names compare without regard to case, so Host duplicates host.
    QTest::newRow("a column twice")
        << QByteArray("first_name,last_name,host,purpose,date,Host\n") << none
        << QStringList{QStringLiteral("1: the column \"host\" is named twice")};
    QTest::newRow("an empty file")
        << QByteArray() << none
        << QStringList{QStringLiteral("0: the file has no header row naming its columns")};
}

// read() itself succeeds for every row: bad lines are problems inside the reading, not an error of
// the call.
void ExpectedVisitFileTest::linesAreCheckedOneByOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, goodLines);
    QFETCH(QStringList, problems);

    FileDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    const auto read = ExpectedVisitFile::read(content, d.store, kToday);
    QVERIFY2(read.ok(), qPrintable(read.error.text()));
    QList<int> good;
    for (const ExpectedVisitFile::Line &line : read.value.good)
        good << line.line;
    QCOMPARE(good, goodLines);
    QCOMPARE(problemsOf(read.value), problems);
    // Reading stores nothing.
    QCOMPARE(
        d.desk.database.scalar(QStringLiteral("select count(*) from kest_expected_visit")).toInt(),
        0);
}

// One line carrying every column the header may name, checking that each value lands in its own
// field.
void ExpectedVisitFileTest::everyColumnIsRead()
{
    FileDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    // Quoted commas stay inside company and address. 02/03/2026 is read day first and gives
    // kToday, and until keeps its seconds.
    const QByteArray content =
        "first_name,middle_name,last_name,company,telephone,email,host,purpose,date,from,until,"
        "items,note,address\n"
        "Priya,K,Menon,\"Acme, Ltd\",0441234567,priya@acme.example,E002,Personal,02/03/2026,"
        "09:30,11:15:30,Laptop SN-1,Parking B,\"4/12 Harbour Road, Kochi\"\n";
    const auto read = ExpectedVisitFile::read(content, d.store, kToday);
    QVERIFY(read.ok());
    QVERIFY2(read.value.clean(), qPrintable(problemsOf(read.value).join(QLatin1Char('\n'))));
    QCOMPARE(read.value.good.size(), 1);
    ExpectedVisit expected;
    expected.firstName = QStringLiteral("Priya");
    expected.middleName = QStringLiteral("K");
    expected.lastName = QStringLiteral("Menon");
    expected.company = QStringLiteral("Acme, Ltd");
    expected.telephone = QStringLiteral("0441234567");
    expected.email = QStringLiteral("priya@acme.example");
    expected.employeeId = QStringLiteral("E002");
    expected.purpose = QStringLiteral("Personal");
    expected.date = kToday;
    expected.from = QTime(9, 30);
    expected.until = QTime(11, 15, 30);
    expected.items = QStringLiteral("Laptop SN-1");
    expected.note = QStringLiteral("Parking B");
    expected.address = QStringLiteral("4/12 Harbour Road, Kochi");
    // Visits read from a file are marked with the File source; the stored rows are later counted
    // by that source.
    expected.source = ExpectedSource::File;
    QCOMPARE(read.value.good.first().visit, expected);
}

void ExpectedVisitFileTest::aThousandLinesWithTheBadOnesNamed()
{
    FileDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    QByteArray content = kHeader;
    QList<int> badLines;
    for (int i = 0; i < 1000; ++i) {
        const int line = i + 2;
        const bool bad = i % 97 == 13;
        if (bad)
            badLines << line;
        // Dates run from kToday to 29 days after it, so none is refused as past; the letter only
        // varies the last names.
        content += QStringLiteral("Visitor,Number%1,%2,Official,%3\n")
                       .arg(QChar(QLatin1Char('a' + i % 26)))
                       .arg(bad ? QStringLiteral("E999") : QStringLiteral("E001"))
                       .arg(kToday.addDays(i % 30).toString(Qt::ISODate))
                       .toUtf8();
    }
    const auto read = ExpectedVisitFile::read(content, d.store, kToday);
    QVERIFY(read.ok());
    QList<int> named;
    for (const ExpectedVisitFile::Problem &problem : read.value.problems) {
        // Every problem must be the host one, so no other line was refused by mistake.
        QCOMPARE(problem.reason, QStringLiteral("the host is no employee's id"));
        named << problem.line;
    }
    QCOMPARE(named, badLines);
    QCOMPARE(read.value.good.size(), 1000 - badLines.size());

    // The desk takes the good lines: all stored at once.
    QList<ExpectedVisit> visits;
    for (const ExpectedVisitFile::Line &line : read.value.good)
        visits << line.visit;
    // announceAll stores the 989 good visits in one call and returns one id for each.
    const auto stored = d.store.announceAll(visits, kToday);
    QVERIFY2(stored.ok(), qPrintable(stored.error.text()));
    QCOMPARE(stored.value.size(), visits.size());
    QCOMPARE(d.desk.database
                 .scalar(QStringLiteral(
                     "select count(*) from kest_expected_visit where source = 'file'"))
                 .toInt(),
             visits.size());
}

QTEST_GUILESS_MAIN(ExpectedVisitFileTest)
#include "tst_expectedvisitfile.moc"
