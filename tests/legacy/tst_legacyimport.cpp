// Moving a desk from the old program: the old desk's db2.mdb comes over whole (every value as
// stored, NULL apart from the empty text), the printed copies fold into their visits, a desk
// that already holds visits is refused unless merging, a damaged file changes nothing, and so
// does a Cancel.
#include "data/Values.h"
#include "legacy/LegacyImport.h"
#include "reports/PassRegister.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "support/Fixtures.h"
#include "support/TestDatabase.h"
#include "visitors/VisitStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The fixtures directory, taken from a build-time macro, and then the desk file within it.
const QString kFixtures = QStringLiteral(KEST_FIXTURES_DIR);
const QString kReaderProgram = QStringLiteral(KEST_MDB_DUMP);
const QString kDeskFile = QDir(kFixtures).filePath(QStringLiteral("db2.mdb"));
// Stands for NULL in the row lists compared with TestDatabase::rows, which the tests expect to
// render NULL as this text.
const QString N = QStringLiteral("<null>");
// db2.mdb cut after this many bytes (whole pages) keeps every table's definition but loses
// the pages of the visits' rows.
constexpr qsizetype kVisitsCut = 54 * 4096;

// The desk file's whole contents, or an empty array if it cannot be opened.
QByteArray deskFileBytes()
{
    QFile file(kDeskFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // A non-executable file needs nothing more; otherwise the result is that of setting owner
    // read, write and execute.
    return !executable
        || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A null entry becomes N, so a single list can mix stored texts and NULLs.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList all;
    for (const char *text : list)
        all << (text ? QString::fromUtf8(text) : N);
    return all;
}

// Builds a QString from raw UTF-16 code units, each appended as one QChar, for the stored
// passwords compared below.
QString codeUnits(const QList<char16_t> &units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// Every table the import fills, its rows in a fixed order, dates and times as text.
const QList<std::pair<QString, QString>> kContents = {
    {QStringLiteral("visits"),
     QStringLiteral("select gatepass_num, first_name, middle_name, last_name, address, "
                    "vist_company, contact_no, emp_id, purpose, cast(meeting_date as text), "
                    "cast(timein as text), cast(timeout as text), item1, item2, item3, "
                    "itemquantity, cast(exitdate as text) from visitor_information "
                    "order by gatepass_num")},
    {QStringLiteral("employees"),
     QStringLiteral("select emp_id, first_name, middle_name, last_name, dept_code, mailid "
                    "from empmast order by emp_id")},
    {QStringLiteral("departments"),
     QStringLiteral("select dept_code, dept_name from dept_mast order by dept_code")},
    {QStringLiteral("users"),
     QStringLiteral("select user_name, user_pwd from login order by user_name")},
    {QStringLiteral("items"),
     QStringLiteral("select gatepass_no, item1, item1SrNo, totNoItem from itemdetail "
                    "order by gatepass_no, item1 desc")},
    {QStringLiteral("scanner"), QStringLiteral("select path from scanner_path")},
    {QStringLiteral("camera"), QStringLiteral("select path from web_cam_path")},
    {QStringLiteral("pictures"), QStringLiteral("select path from imagelibrary")},
    {QStringLiteral("staging"),
     QStringLiteral("select (select count(*) from temp) + (select count(*) from temp1) "
                    "+ (select count(*) from temp2)")},
};

// Runs every query of kContents in order, so index 0 holds the visits and index 8 the staging
// count; comparing two results shows whether anything in the database changed.
QList<QList<QStringList>> contentsOf(const TestDatabase &database)
{
    QList<QList<QStringList>> all;
    for (const auto &table : kContents)
        all << database.rows(table.second);
    return all;
}

// A stand-in for kest-mdb-dump that answers each table from `<table>.jsonl` beside it, for
// files the fixture does not have (Jet files cannot be written here).
struct StandInReader
{
    // Declared before program and file, which are built from its path: members are initialised in
    // declaration order.
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("reader.sh"));
    QString file = dir.filePath(QStringLiteral("old.mdb"));

    StandInReader()
    {
        // The script takes the table name from its fourth argument and prints <table>.jsonl when
        // that file exists; otherwise it prints an empty table with a recorded count of 0 and a
        // single text column.
        writeFile(
            program,
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "t=\"$4\"\n"
            "if [ -f \"$d/$t.jsonl\" ]; then cat \"$d/$t.jsonl\"; exit 0; fi\n"
            "printf "
            "'{\"table\":\"%s\",\"stored\":0,\"columns\":[{\"name\":\"x\",\"type\":\"text\"}]}\\n"
            "{\"end\":\"%s\",\"rows\":0}\\n' \"$t\" \"$t\"\n",
            true);
        writeFile(file, QByteArray(4096, '\0'));
    }
    // Visits of columns gatepass_num, first_name, middle_name, vist_company, item1,
    // itemquantity, then `more` columns (name and type); each row a JSON array.
    void setVisits(const QStringList &rows,
                   const QList<std::pair<QByteArray, QByteArray>> &more = {})
    {
        QByteArray lines =
            "{\"table\":\"visitor_information\",\"stored\":" + QByteArray::number(rows.size())
            + ",\"columns\":["
              "{\"name\":\"gatepass_num\",\"type\":\"integer\"},"
              "{\"name\":\"first_name\",\"type\":\"text\"},"
              "{\"name\":\"middle_name\",\"type\":\"text\"},"
              "{\"name\":\"vist_company\",\"type\":\"text\"},"
              "{\"name\":\"item1\",\"type\":\"text\"},"
              "{\"name\":\"itemquantity\",\"type\":\"integer\"}";
        // Extra columns are appended after the six fixed ones, for example {"timein","datetime"},
        // and the row arrays must carry matching values.
        for (const auto &column : more)
            lines += ",{\"name\":\"" + column.first + "\",\"type\":\"" + column.second + "\"}";
        lines += "]}\n";
        for (const QString &row : rows)
            lines += "{\"row\":" + row.toUtf8() + "}\n";
        // The end count is also rows.size(), so it always agrees with the lines written.
        lines +=
            "{\"end\":\"visitor_information\",\"rows\":" + QByteArray::number(rows.size()) + "}\n";
        writeFile(dir.filePath(QStringLiteral("visitor_information.jsonl")), lines);
    }
};

} // namespace

class LegacyImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyRowOfTheDeskFileArrives();
    void chiefLogsInWithTheOldPassword();
    void aDeskWithVisitsIsRefusedUnlessMerging();
    void mergingKeepsTheDesksOwnRows();
    void unnumberedRows_data();
    void unnumberedRows();
    void renumberedVisitsAreKeptWithTheirOldNumber();
    void aCopyFoldsOnlyAtItsVisitsTimeIn_data();
    void aCopyFoldsOnlyAtItsVisitsTimeIn();
    void textsArriveExactly();
    void aTextWithAControlCharacterKeepsItsRowOut();
    void damagedFilesChangeNothing_data();
    void damagedFilesChangeNothing();
    void damagedCopiesNeverImportPartly();
    void cancelLeavesNothingHalfImported();
    void theCommandLineImports();
};

void LegacyImportTest::initTestCase()
{
    KEST_REQUIRE_FIXTURES(QStringLiteral("db2.mdb"), QStringLiteral("KEST.mdb"));
}

// Imports the real desk file into an empty database and compares every filled table, the summary
// counts and the next gate pass number.
void LegacyImportTest::everyRowOfTheDeskFileArrives()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // The second argument is false: this import does not merge.
    const auto result =
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(kDeskFile, false);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(result.exitCode(), 0);

    const QString official = QStringLiteral("Official ");
    const QString personal = QStringLiteral("Personal ");
    const QString berlin = QStringLiteral("Hauptstrasse 8, Berlin");
    // The copy of visit 3 without a number is folded into it: its item and total.
    const QList<QStringList> visits = {
        {QStringLiteral("1"), QStringLiteral("Rahul"), QStringLiteral("S"), QStringLiteral("Mehta"),
         QStringLiteral("22 Park Avenue, Mumbai"), QStringLiteral("Globe Packaging"),
         QStringLiteral("9812345678"), QStringLiteral("E001"), official,
         QStringLiteral("2026-03-02"), QStringLiteral("09:15:00"), QStringLiteral("10:05:00"), N, N,
         N, N, N},
        {QStringLiteral("2"), QStringLiteral("Priya"), N, QStringLiteral("Nair"),
         QStringLiteral("5 Lake View Road, Kochi"), QStringLiteral("Sunrise Pharma"),
         QStringLiteral("9845012345"), QStringLiteral("E002"), personal,
         QStringLiteral("2026-03-02"), QStringLiteral("11:30:00"), QStringLiteral("12:10:30"), N, N,
         N, N, N},
        {QStringLiteral("3"), QStringLiteral("Daniel"), QStringLiteral(""),
         QStringLiteral("Fischer"), berlin, QStringLiteral("Fischer Tools"),
         QStringLiteral("4930123456"), QStringLiteral("E003"), official,
         QStringLiteral("2026-03-03"), QStringLiteral("14:00:00"), N, QStringLiteral("Laptop"),
         QStringLiteral(""), QStringLiteral(""), QStringLiteral("1"), N},
        {QStringLiteral("4"), QStringLiteral("Sara"), QStringLiteral("J"), QStringLiteral("Khan"),
         QStringLiteral("3 Hill Road, Bandra, Mumbai"), QStringLiteral("Khan Electricals"),
         QStringLiteral("9920011223"), QStringLiteral("E001"), personal,
         QStringLiteral("2026-03-04"), QStringLiteral("10:45:15"), QStringLiteral("11:20:00"), N, N,
         N, N, N},
        {QStringLiteral("5"), QStringLiteral("Arjun"), QStringLiteral("P"), QStringLiteral("Das"),
         QStringLiteral("17 College Street, Kolkata"), QStringLiteral("Das & Co"),
         QStringLiteral("9830098300"), QStringLiteral("E002"), official,
         QStringLiteral("2026-03-05"), QStringLiteral("09:00:00"), QStringLiteral("09:40:00"), N, N,
         N, N, N},
        {QStringLiteral("6"), QStringLiteral("Mei"), QStringLiteral("L"), QStringLiteral("Chen"),
         QStringLiteral("88 Orchard Lane, Singapore"), QStringLiteral("Harbour Logistics"),
         QStringLiteral("6561234567"), QStringLiteral("E001"), official,
         QStringLiteral("2026-03-05"), QStringLiteral("15:30:00"), N, N, N, N, N, N},
    };
    // Each table is compared as text rows in the fixed order of kContents.
    const auto contents = contentsOf(database);
    QCOMPARE(contents.at(0), visits);
    QCOMPARE(contents.at(1),
             (QList<QStringList>{
                 texts({"E001", "Asha", "K", "Rao", "FIN", "asha.rao@example.com"}),
                 texts({"E002", "Vikram", nullptr, "Singh", "ENG", "vikram@example.com"}),
                 texts({"E003", "Lena", "M", "Ortiz", "ADM", nullptr})}));
    // Departments are listed sorted by their code.
    QCOMPARE(contents.at(2),
             (QList<QStringList>{texts({"ADM", "Administration"}), texts({"ENG", "Engineering"}),
                                 texts({"FIN", "Finance"})}));
    // The scrambled passwords as they were stored: the login checks and replaces them.
    QCOMPARE(contents.at(3),
             (QList<QStringList>{{QStringLiteral("CHIEF"),
                                  codeUnits({0x267F, 0x2624, 0x262A, 0x2624, 0x2624, 0x267F, 0x261B,
                                             0x2608, 0x2671})},
                                 {QStringLiteral("DESK"),
                                  codeUnits({0x2678, 0x2629, 0x2630, 0x262A, 0x267B, 0x2677})}}));
    // All three item rows belong to gate pass 3 and are sorted by item1 in descending order; two
    // of them have empty texts, not NULLs.
    QCOMPARE(contents.at(4),
             (QList<QStringList>{texts({"3", "SN-001", "Laptop", "1"}), texts({"3", "", "", "1"}),
                                 texts({"3", "", "", "1"})}));
    // The scanner path arrives exactly as stored, backslashes included.
    QCOMPARE(contents.at(5), (QList<QStringList>{{QStringLiteral("C:\\Scan\\syscan.exe")}}));
    QCOMPARE(contents.at(6), QList<QStringList>{});
    QCOMPARE(contents.at(7), (QList<QStringList>{{QStringLiteral("C:\\Photos\\v1.jpg")}}));
    QCOMPARE(contents.at(8), (QList<QStringList>{texts({"0"})})); // staging rows stay behind

    const LegacyImport::Summary &summary = result.summary;
    // 20 rows read: 7 visits, 3 employees, 3 departments, 2 logins, 3 items, 1 scanner path, no
    // camera path and 1 picture; 19 are imported because the 20th folds into visit 3.
    QCOMPARE(summary.read, 20);
    QCOMPARE(summary.imported, 19);
    QCOMPARE(summary.folded, 1);
    QCOMPARE(summary.renumbered, 0);
    QCOMPARE(summary.skipped, 0);
    QVERIFY2(result.text().contains(QStringLiteral(
                 "Rows read: 20, imported: 19, folded: 1, renumbered: 0, skipped: 0")),
             qPrintable(result.text()));

    const auto next = VisitStore(database.db()).nextGatePassNumber();
    QVERIFY(next.ok());
    // The highest imported gate pass is 6, so the next number is 7.
    QCOMPARE(next.value, qint64(7));
}

void LegacyImportTest::chiefLogsInWithTheOldPassword()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const auto result =
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(kDeskFile, false);
    QCOMPARE(result.outcome, LegacyImport::Outcome::Done);
    // The accounts use the default scramble key, which is how the imported password is checked.
    UserAccounts accounts(database.db(), kDefaultScrambleKey);
    const auto login = accounts.checkLogin(QStringLiteral("CHIEF"), QStringLiteral("chief1234"));
    QVERIFY(login.ok());
    QCOMPARE(login.value, UserAccounts::Login::LoggedIn);
    // After a successful login the stored password must be a hash, no longer the imported value.
    QVERIFY(PasswordHash::isHash(database
                                     .scalar(QStringLiteral("select user_pwd from login where "
                                                            "user_name = 'CHIEF'"))
                                     .toString()));
    // The chief's password fails for another user, so the check is per account.
    const auto wrong = accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("chief1234"));
    QCOMPARE(wrong.value, UserAccounts::Login::WrongPassword);
}

void LegacyImportTest::aDeskWithVisitsIsRefusedUnlessMerging()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // One import object is reused for all three runs.
    const LegacyImport import(database.db(), MdbTableReader(kReaderProgram));
    QCOMPARE(import.run(kDeskFile, false).outcome, LegacyImport::Outcome::Done);
    const auto before = contentsOf(database);

    // The desk now holds visits, so a plain second import is refused with exit code 1, a message,
    // and no change at all.
    const auto again = import.run(kDeskFile, false);
    QCOMPARE(again.outcome, LegacyImport::Outcome::Refused);
    QCOMPARE(again.exitCode(), 1);
    QVERIFY(!again.message.isEmpty());
    QCOMPARE(contentsOf(database), before);

    // Merging finds every row present: the copy of visit 3 folds as before, the rest is skipped.
    const auto merged = import.run(kDeskFile, true);
    QCOMPARE(merged.outcome, LegacyImport::Outcome::NothingImported);
    QCOMPARE(merged.exitCode(), 1);
    QCOMPARE(merged.summary.imported, 0);
    QCOMPARE(merged.summary.folded, 1);
    // 20 read = 0 imported + 1 folded + 19 skipped, with one reason recorded per skipped row.
    QCOMPARE(merged.summary.skipped, 19);
    QCOMPARE(merged.summary.skipReasons.size(), 19);
    QVERIFY(merged.summary.skipReasons.contains(QStringLiteral("gate pass 3: already present")));
    QCOMPARE(contentsOf(database), before);
}

void LegacyImportTest::mergingKeepsTheDesksOwnRows()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // The new desk already issued pass 3 to someone else and has its own Finance and scanner.
    QVERIFY(database.exec(QStringLiteral("insert into visitor_information (gatepass_num, "
                                         "first_name, last_name, meeting_date, timein) values "
                                         "(3, 'Olga', 'Berg', '2026-03-10', '08:00:00')")));
    QVERIFY(database.exec(QStringLiteral("insert into itemdetail (gatepass_no, item1, item1SrNo, "
                                         "totNoItem) values (3, 'SN-9', 'Drill', 1)")));
    // A lowercase 'fin' is expected to conflict with the file's FIN, so the desk's own row is
    // kept.
    QVERIFY(database.exec(QStringLiteral("insert into dept_mast values ('fin', 'Accounts')")));
    QVERIFY(database.exec(QStringLiteral("insert into scanner_path values ('/usr/bin/scan')")));
    const auto result =
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(kDeskFile, true);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    const QStringList &reasons = result.summary.skipReasons;
    QVERIFY2(reasons.contains(
                 QStringLiteral("gate pass 3: conflict, the number is held by another visit")),
             qPrintable(result.text()));
    QVERIFY(
        reasons.contains(QStringLiteral("dept_mast FIN: conflict, the desk's own row is kept")));
    QVERIFY(reasons.contains(
        QStringLiteral("scanner_path row 1: conflict, the desk's own path is kept")));
    // Visit 3's own item rows stay out with it.
    QCOMPARE(reasons.filter(QStringLiteral("its gate pass 3 was not imported")).size(), 3);
    // 6 skipped: visit 3, its three item rows, the FIN department and the scanner path.
    QCOMPARE(result.summary.skipped, 6);
    QCOMPARE(database.rows(QStringLiteral("select first_name from visitor_information where "
                                          "gatepass_num = 3")),
             (QList<QStringList>{texts({"Olga"})}));
    // The desk's own pass 3 plus the file's visits 1, 2, 4, 5 and 6 make 6 visits.
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from visitor_information")).toInt(),
             6);
    QCOMPARE(database.rows(QStringLiteral("select item1SrNo from itemdetail")),
             (QList<QStringList>{texts({"Drill"})}));
    // The file's ADM and ENG departments arrive, while the desk's own fin row, named Accounts,
    // stays.
    QCOMPARE(database.rows(QStringLiteral("select dept_name from dept_mast order by dept_code")),
             (QList<QStringList>{texts({"Administration"}), texts({"Engineering"}),
                                 texts({"Accounts"})}));
}

void LegacyImportTest::unnumberedRows_data()
{
    // Each row is a JSON array in the StandInReader column order; the expected lines join the
    // stored values with spaces, so an empty text leaves a double space.
    QTest::addColumn<QStringList>("rows"); // gatepass_num, first, middle, company, item1, qty
    QTest::addColumn<QStringList>("expected"); // number first middle company item1 qty, sorted
    QTest::addColumn<int>("folded");
    QTest::addColumn<int>("renumbered");
    const QString visit = QStringLiteral(R"([1,"Ann",null,"Acme",null,1])");
    // The visit keeps its own NULL middle name and takes only the copy's item, so a "" in the copy
    // does not block folding.
    QTest::newRow("the printed copy folds into its visit")
        << QStringList{visit, QStringLiteral(R"([null,"Ann","","Acme","Drill",1])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme Drill 1")} << 1 << 0;
    QTest::newRow("a copy before its visit folds too")
        << QStringList{QStringLiteral(R"([null,"Ann","","Acme","Drill",1])"), visit}
        << QStringList{QStringLiteral("1 Ann <null> Acme Drill 1")} << 1 << 0;
    // A different company makes the row a visit of its own, numbered 2, one past the highest
    // number, and it is counted as renumbered.
    QTest::newRow("another company is a visit of its own")
        << QStringList{visit, QStringLiteral(R"([null,"Ann","","Acme Ltd","Drill",1])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme <null> 1"),
                       QStringLiteral("2 Ann  Acme Ltd Drill 1")}
        << 0 << 1;
    // Letter case counts: a name differing only in case does not fold.
    QTest::newRow("a letter case apart is a visit of its own")
        << QStringList{visit, QStringLiteral(R"([null,"ANN",null,"Acme","Drill",1])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme <null> 1"),
                       QStringLiteral("2 ANN <null> Acme Drill 1")}
        << 0 << 1;
    // A visit that already holds an item keeps it, and the copy becomes visit 2.
    QTest::newRow("a visit with items of its own keeps them")
        << QStringList{QStringLiteral(R"([1,"Ann",null,"Acme","Pen",1])"),
                       QStringLiteral(R"([null,"Ann",null,"Acme","Drill",1])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme Pen 1"),
                       QStringLiteral("2 Ann <null> Acme Drill 1")}
        << 0 << 1;
    // Only one copy folds into a visit; the second becomes visit 2 with its own item.
    QTest::newRow("two copies: the second is a visit of its own")
        << QStringList{visit, QStringLiteral(R"([null,"Ann",null,"Acme","Drill",1])"),
                       QStringLiteral(R"([null,"Ann",null,"Acme","Saw",1])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme Drill 1"),
                       QStringLiteral("2 Ann <null> Acme Saw 1")}
        << 1 << 1;
    // The later row with a repeated number gets the next free one, 6.
    QTest::newRow("a number twice: the later row gets a new one")
        << QStringList{QStringLiteral(R"([5,"Ann",null,"Acme",null,null])"),
                       QStringLiteral(R"([5,"Bo",null,"Acme",null,null])")}
        << QStringList{QStringLiteral("5 Ann <null> Acme <null> <null>"),
                       QStringLiteral("6 Bo <null> Acme <null> <null>")}
        << 0 << 1;
    QTest::newRow("only unnumbered rows start at 1")
        << QStringList{QStringLiteral(R"([null,"Ann",null,"Acme",null,null])"),
                       QStringLiteral(R"([null,"Bo",null,"Acme",null,null])")}
        << QStringList{QStringLiteral("1 Ann <null> Acme <null> <null>"),
                       QStringLiteral("2 Bo <null> Acme <null> <null>")}
        << 0 << 2;
}

void LegacyImportTest::unnumberedRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QFETCH(int, folded);
    QFETCH(int, renumbered);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    StandInReader reader;
    reader.setVisits(rows);
    const auto result =
        LegacyImport(database.db(), MdbTableReader(reader.program)).run(reader.file, false);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(result.summary.folded, folded);
    QCOMPARE(result.summary.renumbered, renumbered);
    QCOMPARE(result.summary.renumberings.size(), renumbered);
    // These cases skip nothing, so every row read is either imported or folded.
    QCOMPARE(result.summary.read, result.summary.imported + folded);
    QStringList stored;
    const auto all = database.rows(QStringLiteral(
        "select gatepass_num, first_name, middle_name, vist_company, item1, itemquantity "
        "from visitor_information order by gatepass_num"));
    for (const QStringList &row : all)
        stored << row.join(QLatin1Char(' '));
    QCOMPARE(stored, expected);
}

void LegacyImportTest::renumberedVisitsAreKeptWithTheirOldNumber()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    StandInReader reader;
    // The first row keeps 5; the second, which repeats 5, becomes 6; the unnumbered row becomes 7.
    reader.setVisits({QStringLiteral(R"([5,"Ann",null,"Acme",null,null])"),
                      QStringLiteral(R"([5,"Bo",null,"Acme",null,null])"),
                      QStringLiteral(R"([null,"Cy",null,"Acme",null,null])")});
    const auto result =
        LegacyImport(database.db(), MdbTableReader(reader.program)).run(reader.file, false);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(result.summary.renumbered, 2);
    // Each renumbered pass keeps its old number, and the pass that had none shows an empty text.
    QCOMPARE(database.rows(QStringLiteral(
                 "select gatepass_num, legacy_number from kest_pass_imported order by 1")),
             (QList<QStringList>{texts({"6", "5"}), texts({"7", ""})}));
    QCOMPARE(dateFromSql(database.scalar(QStringLiteral(
                 "select imported_on from kest_pass_imported where gatepass_num = 6"))),
             QDate::currentDate());

    // The register tells them apart from the visit that kept its number.
    const auto entries = PassRegister(database.db()).entries(5, 7);
    QVERIFY2(entries.ok(), qPrintable(entries.error.text()));
    QStringList status;
    for (const PassRegisterEntry &entry : entries.value)
        status << PassRegister::statusOf(entry);
    QCOMPARE(status,
             (QStringList{QStringLiteral("open"), QStringLiteral("open; imported (old number 5)"),
                          QStringLiteral("open; imported (no old number)")}));
}

void LegacyImportTest::aCopyFoldsOnlyAtItsVisitsTimeIn_data()
{
    QTest::addColumn<QString>("copyTimeIn");
    QTest::addColumn<QStringList>("expected"); // number, first name, item1, time in
    QTest::addColumn<int>("folded");
    // The time in is a datetime on the base day, matching the visit's 09:15 in the first row.
    QTest::newRow("the same time in: the printed copy")
        << QStringLiteral("1899-12-30 09:15:00")
        << QStringList{QStringLiteral("1 Ann Drill 09:15:00")} << 1;
    // Every other value alike, but the copy came in at another time: another visit.
    QTest::newRow("another time in: a visit of its own")
        << QStringLiteral("1899-12-30 09:20:00")
        << QStringList{QStringLiteral("1 Ann <null> 09:15:00"),
                       QStringLiteral("2 Ann Drill 09:20:00")}
        << 0;
}

void LegacyImportTest::aCopyFoldsOnlyAtItsVisitsTimeIn()
{
    QFETCH(QString, copyTimeIn);
    QFETCH(QStringList, expected);
    QFETCH(int, folded);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    StandInReader reader;
    // The timein column is added after the six fixed ones, and both rows carry a value for it.
    reader.setVisits({QStringLiteral(R"([1,"Ann",null,"Acme",null,1,"1899-12-30 09:15:00"])"),
                      QStringLiteral(R"([null,"Ann",null,"Acme","Drill",1,"%1"])").arg(copyTimeIn)},
                     {{"timein", "datetime"}});
    const auto result =
        LegacyImport(database.db(), MdbTableReader(reader.program)).run(reader.file, false);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(result.summary.folded, folded);
    // Either the copy folds and nothing is renumbered, or it becomes visit 2 and is counted as one
    // renumbering.
    QCOMPARE(result.summary.renumbered, 1 - folded);
    QStringList stored;
    const auto all = database.rows(QStringLiteral(
        "select gatepass_num, first_name, item1, cast(timein as text) from visitor_information "
        "order by gatepass_num"));
    for (const QStringList &row : all)
        stored << row.join(QLatin1Char(' '));
    QCOMPARE(stored, expected);
}

void LegacyImportTest::textsArriveExactly()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    StandInReader reader;
    // Quotes, a line break, a tab, non-ASCII letters and a trailing blank, as the file has them.
    reader.setVisits({QStringLiteral(R"([1,"O'Brien \"Jr\"\nZoë\t東 ",null,"",null,null])")});
    const auto result =
        LegacyImport(database.db(), MdbTableReader(reader.program)).run(reader.file, false);
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(database.rows(QStringLiteral("select first_name, middle_name, vist_company, "
                                          "contact_no from visitor_information")),
             (QList<QStringList>{
                 {QStringLiteral("O'Brien \"Jr\"\nZoë\t東 "), N, QStringLiteral(""), N}}));
}

void LegacyImportTest::aTextWithAControlCharacterKeepsItsRowOut()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    StandInReader reader;
    // Row 2 holds U+0000 in its first name and row 3 an escape character in its company; only row
    // 1 is stored.
    reader.setVisits({QStringLiteral(R"([1,"Ann",null,"Acme",null,null])"),
                      QStringLiteral(R"([2,"Bo\u0000b",null,"Acme",null,null])"),
                      QStringLiteral(R"([3,"Cy",null,"Acme\u001b[2J",null,null])")});
    const auto result =
        LegacyImport(database.db(), MdbTableReader(reader.program)).run(reader.file, false);
    // The skipped rows do not stop the import: it still ends as Done, with one reason per row.
    QVERIFY2(result.outcome == LegacyImport::Outcome::Done, qPrintable(result.text()));
    QCOMPARE(result.summary.skipReasons,
             (QStringList{QStringLiteral("visitor_information row 2: first_name holds a control "
                                         "character (U+0000), which is not stored"),
                          QStringLiteral("visitor_information row 3: vist_company holds a "
                                         "control character (U+001B), which is not stored")}));
    QCOMPARE(
        database.rows(QStringLiteral("select gatepass_num, first_name from visitor_information")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Ann")}}));
}

void LegacyImportTest::damagedFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // "-" for no file at all
    // An empty name skips the check, because any string contains the empty string.
    QTest::addColumn<QString>("named"); // what the message names beside the file; empty: nothing
    const QByteArray desk = deskFileBytes();
    QTest::newRow("missing file") << QByteArray("-") << QString();
    QTest::newRow("zero-length file") << QByteArray() << QString();
    // Half the file plus 100 bytes, so the cut falls inside a page.
    QTest::newRow("truncated in a page") << desk.left(desk.size() / 2 + 100) << QString();
    // 8192 bytes is the first two pages.
    QTest::newRow("truncated to the first pages") << desk.left(8192) << QString();
    // Whole pages, so the file looks sound; the visits' rows are on the pages cut off.
    QTest::newRow("cut at a page boundary")
        << desk.left(kVisitsCut) << QStringLiteral("table visitor_information");
    QByteArray zeroed = desk;
    // Zeroes the page that starts exactly at kVisitsCut, the first page the previous row cuts off.
    zeroed.replace(kVisitsCut, 4096, QByteArray(4096, '\0'));
    QTest::newRow("the visits' page zeroed")
        << zeroed << QStringLiteral("table visitor_information");
    QByteArray garbled = desk;
    for (qsizetype i = 0; i < 4096; i += 7)
        garbled[i] = char(0xA5 ^ garbled.at(i));
    QTest::newRow("garbled header page") << garbled << QString();
    // A marker, not file content: the test reads the real scanner fixture, which lacks the desk's
    // tables.
    QTest::newRow("the scanner's card file") << QByteArray("KEST.mdb") << QString();
}

void LegacyImportTest::damagedFilesChangeNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // A row of the desk's own, so the comparison would show it if a failed import emptied or
    // replaced the table.
    QVERIFY(database.exec(QStringLiteral("insert into dept_mast values ('HR', 'People')")));
    const auto before = contentsOf(database);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("db2.mdb"));
    if (content == "KEST.mdb")
        path = QDir(kFixtures).filePath(QStringLiteral("KEST.mdb"));
    else if (content != "-")
        QVERIFY(writeFile(path, content));
    const auto result =
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(path, false);
    // Every case here must be refused as unreadable with exit code 2 and a message, leaving the
    // database untouched.
    QCOMPARE(result.outcome, LegacyImport::Outcome::Unreadable);
    QCOMPARE(result.exitCode(), 2);
    QVERIFY(!result.message.isEmpty());
    QVERIFY2(result.message.contains(named), qPrintable(result.message));
    QCOMPARE(contentsOf(database), before);
}

void LegacyImportTest::damagedCopiesNeverImportPartly()
{
    // Only the file reading is under test here, so one database backend suffices.
    if (TestDatabase::usingPostgres())
        QSKIP("reading the file is the same whatever the desk's database");
    // Copies of the desk's file cut at a page boundary, with pages zeroed, and with two pages
    // swapped: each either imports every row its tables store, or nothing at all.
    const QByteArray original = deskFileBytes();
    QVERIFY(!original.isEmpty());
    constexpr int kPage = 4096;
    const int pages = int(original.size() / kPage);
    const int runs = qEnvironmentVariableIsSet("KEST_FUZZ_RUNS")
        ? qEnvironmentVariableIntValue("KEST_FUZZ_RUNS")
        : KEST_IMPORT_FUZZ_DEFAULT_RUNS;
    // Each copy follows from its run number alone, so a failing run can be made again.
    const auto damaged = [&](int run) {
        QRandomGenerator random(20260302u + quint32(run));
        QByteArray copy = original;
        switch (run % 3) {
        case 0:
            // Keeps between 1 and pages − 1 whole pages.
            copy.truncate(qsizetype(random.bounded(1, pages)) * kPage);
            break;
        case 1:
            // Zeroes 1 to 3 pages, and the same page may be drawn more than once.
            for (int n = int(random.bounded(1, 4)); n > 0; --n)
                copy.replace(qsizetype(random.bounded(pages)) * kPage, kPage,
                             QByteArray(kPage, '\0'));
            break;
        case 2: {
            // Both pages are taken from the original, so the swap is exact; when a equals b, the
            // copy stays unchanged.
            const int a = int(random.bounded(pages));
            const int b = int(random.bounded(pages));
            copy.replace(qsizetype(a) * kPage, kPage, original.mid(qsizetype(b) * kPage, kPage));
            copy.replace(qsizetype(b) * kPage, kPage, original.mid(qsizetype(a) * kPage, kPage));
            break;
        }
        }
        return copy;
    };

    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const auto sound =
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(kDeskFile, false);
    QCOMPARE(sound.exitCode(), 0);
    QHash<QString, int> stored; // rows each table of the sound file holds
    // The per-table read counts of the sound file are the numbers that a damaged copy imported
    // whole must match.
    for (const LegacyImport::TableCount &count : sound.summary.tables)
        stored.insert(count.table, count.read);
    // Deletes every imported table; a QVERIFY inside the lambda ends only the lambda, not the
    // test.
    const auto emptyDesk = [&] {
        for (const QString &table : LegacyImport::importedTables())
            QVERIFY(database.exec(QStringLiteral("delete from ") + table));
    };
    emptyDesk();
    const auto empty = contentsOf(database);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
    QMap<int, int> exits;
    for (int run = 0; run < runs; ++run) {
        QVERIFY(writeFile(path, damaged(run)));
        const auto result =
            LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(path, false);
        const QString told = QStringLiteral("run %1: %2").arg(run).arg(result.text());
        ++exits[result.exitCode()];
        // Any non-zero exit must come with a message and leave the database exactly as empty as
        // before.
        if (result.exitCode() != 0) {
            QVERIFY2(!result.message.isEmpty(), qPrintable(told));
            QVERIFY2(contentsOf(database) == empty, qPrintable(told));
            continue;
        }
        // Done: every row each table stores was read, and each is imported, folded or
        // skipped with its reason.
        for (const LegacyImport::TableCount &count : result.summary.tables)
            QVERIFY2(count.read == stored.value(count.table), qPrintable(told));
        QCOMPARE(result.summary.read,
                 result.summary.imported + result.summary.folded + result.summary.skipped);
        // Clears the desk after a Done run, otherwise the next run would be refused for already
        // holding visits.
        emptyDesk();
    }
    qInfo("%d damaged copies: %d imported whole, %d refused (exit 2), %d with nothing to import",
          runs, exits.value(0), exits.value(2), exits.value(1));
    // At least one copy must be refused, which shows the damage actually reaches the reader.
    QVERIFY(exits.value(2) > 0);
}

void LegacyImportTest::cancelLeavesNothingHalfImported()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const auto before = contentsOf(database);
    int calls = 0;
    int lastTotal = 0;
    // The progress callback receives (done, total); once done reaches 10 it returns false, which
    // the test expects to cancel the import.
    const auto result = LegacyImport(database.db(), MdbTableReader(kReaderProgram))
                            .run(kDeskFile, false, [&](int done, int total) {
                                ++calls;
                                lastTotal = total;
                                return done < 10; // Cancel half-way
                            });
    QCOMPARE(result.outcome, LegacyImport::Outcome::Cancelled);
    QCOMPARE(result.exitCode(), 1);
    // The last total is the 20 rows the file holds.
    QCOMPARE(lastTotal, 20);
    QVERIFY(calls >= 1);
    // A cancelled import leaves the database exactly as it was before.
    QCOMPARE(contentsOf(database), before);
    // The same import runs whole afterwards.
    QCOMPARE(
        LegacyImport(database.db(), MdbTableReader(kReaderProgram)).run(kDeskFile, false).outcome,
        LegacyImport::Outcome::Done);
}

void LegacyImportTest::theCommandLineImports()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };
    // Runs the program with --database pointing at the test database; on a two-minute timeout or a
    // crash, code stays -1 so every later comparison fails.
    const auto kest = [&](const QStringList &arguments) {
        QProcess program;
        program.start(QStringLiteral(KEST_PROGRAM),
                      arguments + QStringList{QStringLiteral("--database"), database.location()});
        Run run;
        if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = program.exitCode();
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    };
    const QString import = QStringLiteral("--import-mdb");

    const Run first = kest({import, kDeskFile});
    QCOMPARE(first.code, 0);
    QVERIFY2(first.out.contains(QStringLiteral(
                 "Rows read: 20, imported: 19, folded: 1, renumbered: 0, skipped: 0\n")),
             qPrintable(first.out + first.err));
    QVERIFY(
        first.out.contains(QStringLiteral("visitor_information: 7 read, 6 imported, 0 skipped\n")));
    const auto imported = contentsOf(database);

    const Run refused = kest({import, kDeskFile});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("already holds visits")), qPrintable(refused.err));
    // The refusal goes to standard error alone; nothing is written to standard output.
    QVERIFY(refused.out.isEmpty());

    const Run merged = kest({import, kDeskFile, QStringLiteral("--merge")});
    QCOMPARE(merged.code, 1);
    QVERIFY2(
        merged.out.contains(QStringLiteral("imported: 0, folded: 1, renumbered: 0, skipped: 19")),
        qPrintable(merged.out + merged.err));
    QVERIFY(merged.out.contains(QStringLiteral("Skipped: login CHIEF: already present\n")));

    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.mdb"));
    // 100000 bytes is 24 whole pages and part of a 25th.
    QVERIFY(writeFile(cut, deskFileBytes().left(100000)));
    const Run damaged = kest({import, cut, QStringLiteral("--merge")});
    QCOMPARE(damaged.code, 2);
    QVERIFY2(damaged.err.contains(QStringLiteral("cannot be read")), qPrintable(damaged.err));
    // Even with --merge, an unreadable file changes nothing in the database.
    QCOMPARE(contentsOf(database), imported);

    const Run alone = kest({QStringLiteral("--merge")});
    // --merge without --import-mdb is expected to end with exit code 64.
    QCOMPARE(alone.code, 64);
}

// A non-GUI test main; the moc include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(LegacyImportTest)
#include "tst_legacyimport.moc"
