// Opening the desk database: the schema on a new database, its keys, the version, and the
// clear refusals for files that cannot serve as a database.
#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/IntegrityCheck.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Values.h"
#include "search/VisitSearch.h"
#include "support/TestDesk.h"
#include "visitors/VisitStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <latch>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kest;
using namespace kest::test;

class SchemaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTableAndColumnIsCreated();
    void everyDeclaredTableAndIndexIsCreated();
    void versionIsStoredAndEnsureIsRepeatable();
    void keysRefuseDuplicatesAndEmptyValues_data();
    void keysRefuseDuplicatesAndEmptyValues();
    void datesAndTimesRoundTrip();
    void newerSchemaIsRefused();
    void upgradeAddsTheSearchIndexes();
    void upgradeKeepsTelephoneNumbersAsTexts();
    void upgradeAddsTheAuditTrail();
    void unversionedFileWithRealTelephonesIsUpgradedToDigits();
    void missingFileIsCreated();
    void unusableFilesAreReportedClearly_data();
    void unusableFilesAreReportedClearly();
    void lockedFileIsReported();
    void postgresUrlIsParsed();
    void aUrlWithSeveralServers_data();
    void aUrlWithSeveralServers();
    void startUpNamesADamagedFile_data();
    void startUpNamesADamagedFile();
    void cleanCheckIsRecorded();
    void startUpNamesAFolderThatCannotBeWritten();
    void newFileIsReadableByItsOwnerOnly();
    void olderFileReadableByEveryoneIsMadeOwnerOnly_data();
    void olderFileReadableByEveryoneIsMadeOwnerOnly();
    void writeAheadLogIsInForce_data();
    void writeAheadLogIsInForce();
    void desksStartingAtOnceAllOpenTheDatabase();
};

namespace {

// Root may write anywhere: a check of permissions runs as the unprivileged user "nobody".
class AsNobody
{
public:
    AsNobody()
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            return;
        m_active = setresgid(nobody->pw_gid, nobody->pw_gid, 0) == 0
            && setresuid(nobody->pw_uid, nobody->pw_uid, 0) == 0;
    }
    ~AsNobody()
    {
        if (m_active && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            qFatal("could not become root again");
    }
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;
    static uid_t uid()
    {
        return geteuid() == 0 && getpwnam("nobody") ? getpwnam("nobody")->pw_uid : geteuid();
    }
    static gid_t gid()
    {
        return geteuid() == 0 && getpwnam("nobody") ? getpwnam("nobody")->pw_gid : getegid();
    }

private:
    bool m_active = false;
};

// A database file with a few hundred visits, closed again.
bool makeDatabaseFile(const QString &path)
{
    const QString name = QStringLiteral("maker");
    bool ok = false;
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
        if (!opened.ok())
            return false;
        QSqlQuery query(opened.db);
        ok = query.exec(QStringLiteral("begin"));
        for (int n = 1; ok && n <= 600; ++n) {
            ok = execBound(
                query,
                QStringLiteral("insert into visitor_information (gatepass_num, "
                               "first_name, address) values (?, ?, ?)"),
                {n, QStringLiteral("Visitor %1").arg(n),
                 QStringLiteral("A long enough address to fill some pages, number %1").arg(n)});
        }
        ok = ok && query.exec(QStringLiteral("commit"));
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

void SchemaTest::everyTableAndColumnIsCreated()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    for (const Schema::Table &table : Schema::tables()) {
        const QSqlRecord record = database.db().record(table.name);
        QVERIFY2(!record.isEmpty(), qPrintable(table.name));
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i).toLower();
        QStringList expected;
        for (const QString &column : table.columns)
            expected << column.toLower();
        QCOMPARE(columns, expected);
    }
    QCOMPARE(Schema::tables().size(), 11);
}

void SchemaTest::everyDeclaredTableAndIndexIsCreated()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const QString findIndex = TestDatabase::usingPostgres()
        ? QStringLiteral("select count(*) from pg_indexes where indexname = ? and tablename = ?")
        : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ? "
                         "and tbl_name = ?");
    for (const Schema::Declaration &table : Schema::declarations()) {
        const QSqlRecord record = database.db().record(table.name);
        QCOMPARE(record.count(), table.columns.size());
        for (int i = 0; i < record.count(); ++i)
            QCOMPARE(record.fieldName(i).toLower(), table.columns.at(i).name.toLower());
        for (const Schema::Index &index : table.indexes) {
            // An index a later version replaced is there no more.
            const int expected = index.until == 0 || index.until > Schema::kCurrentVersion ? 1 : 0;
            QVERIFY2(database.scalar(findIndex, {index.name, table.name.toLower()}).toInt()
                         == expected,
                     qPrintable(index.name));
        }
    }
}

void SchemaTest::versionIsStoredAndEnsureIsRepeatable()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(Schema::storedVersion(database.db()), Schema::kCurrentVersion);
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
                    {QStringLiteral("FIN"), QStringLiteral("Finance")});
    QSqlDatabase db = database.db();
    const Schema::Outcome again = Schema::ensure(db);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.version, Schema::kCurrentVersion);
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from kest_schema")).toInt(), 1);
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from dept_mast")).toInt(), 1);
}

void SchemaTest::keysRefuseDuplicatesAndEmptyValues_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QVariantList>("firstValues");
    QTest::addColumn<QVariantList>("secondValues");
    const QString pass =
        QStringLiteral("insert into visitor_information (gatepass_num) values (?)");
    const QString emp = QStringLiteral("insert into empmast (emp_id) values (?)");
    const QString dept = QStringLiteral("insert into dept_mast (dept_code) values (?)");
    const QString user = QStringLiteral("insert into login (user_name) values (?)");
    QTest::newRow("gate pass number twice") << pass << pass << QVariantList{7} << QVariantList{7};
    QTest::newRow("employee id in other case") << emp << emp << QVariantList{QStringLiteral("E001")}
                                               << QVariantList{QStringLiteral("e001")};
    QTest::newRow("empty employee id")
        << QString() << emp << QVariantList{} << QVariantList{QString(QLatin1String(""))};
    QTest::newRow("department code twice") << dept << dept << QVariantList{QStringLiteral("FIN")}
                                           << QVariantList{QStringLiteral("fin")};
    QTest::newRow("empty department code")
        << QString() << dept << QVariantList{} << QVariantList{QString(QLatin1String(""))};
    QTest::newRow("user name in other case") << user << user << QVariantList{QStringLiteral("DESK")}
                                             << QVariantList{QStringLiteral("desk")};
}

void SchemaTest::keysRefuseDuplicatesAndEmptyValues()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QVariantList, firstValues);
    QFETCH(QVariantList, secondValues);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    if (!first.isEmpty())
        KEST_VERIFY_SQL(database, first, firstValues);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
    QVERIFY(!database.exec(second, secondValues));
}

void SchemaTest::datesAndTimesRoundTrip()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into visitor_information (gatepass_num, meeting_date, "
                                   "timein, timeout) values (?, ?, ?, ?)"),
                    {1, sqlDate(QDate(2026, 3, 2)), sqlTime(QTime(9, 15, 0)), sqlTime(QTime())});
    QSqlQuery query(database.db());
    QVERIFY(query.exec(
        QStringLiteral("select meeting_date, timein, timeout from visitor_information")));
    QVERIFY(query.next());
    QCOMPARE(dateFromSql(query.value(0)), QDate(2026, 3, 2));
    QCOMPARE(timeFromSql(query.value(1)), QTime(9, 15, 0));
    QVERIFY(query.value(2).isNull());
    // A date compares as a date: the range is inclusive at both ends.
    QCOMPARE(database
                 .scalar(QStringLiteral("select count(*) from visitor_information where "
                                        "meeting_date between ? and ?"),
                         {sqlDate(QDate(2026, 3, 2)), sqlDate(QDate(2026, 3, 2))})
                 .toInt(),
             1);
}

void SchemaTest::newerSchemaIsRefused()
{
    if (TestDatabase::usingPostgres())
        QSKIP("the refusal is the same code on both databases");
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = ?"),
                    {Schema::kCurrentVersion + 1});
    const Database::Opened reopened =
        Database::open(DatabaseLocation::parse(database.location()), QStringLiteral("newer"));
    QVERIFY(!reopened.ok());
    QVERIFY2(reopened.error.contains(QLatin1String("newer version of kest")),
             qPrintable(reopened.error));
}

void SchemaTest::upgradeAddsTheSearchIndexes()
{
    // A database as the first version left it: single-column indexes on the searched values.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const QStringList searchIndexes = {QStringLiteral("visitor_information_first_name_date"),
                                       QStringLiteral("visitor_information_emp_id_date"),
                                       QStringLiteral("visitor_information_contact_no_date"),
                                       QStringLiteral("visitor_information_first_name_pass"),
                                       QStringLiteral("visitor_information_open_passes")};
    for (const QString &index : searchIndexes)
        KEST_VERIFY_SQL(database, QStringLiteral("drop index ") + index);
    KEST_VERIFY_SQL(database,
                    QStringLiteral("create index visitor_information_first_name "
                                   "on visitor_information (lower(first_name))"));
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into visitor_information (gatepass_num, "
                                   "first_name) values (1, 'Asha')"));
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = 1"));

    const QString name = QStringLiteral("upgraded");
    {
        const Database::Opened reopened =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(reopened.ok(), qPrintable(reopened.error));
        QCOMPARE(Schema::storedVersion(reopened.db), Schema::kCurrentVersion);
        const QString listIndexes = database.backend() == Backend::SQLite
            ? QStringLiteral("select name from sqlite_master where type = 'index' "
                             "and tbl_name = 'visitor_information' order by name")
            : QStringLiteral("select indexname from pg_indexes "
                             "where tablename = 'visitor_information' order by indexname");
        QStringList indexes;
        QSqlQuery query(reopened.db);
        QVERIFY(query.exec(listIndexes));
        while (query.next())
            indexes << query.value(0).toString();
        for (const QString &index : searchIndexes)
            QVERIFY2(indexes.contains(index), qPrintable(indexes.join(QLatin1Char(' '))));
        QVERIFY(!indexes.contains(QStringLiteral("visitor_information_first_name")));
        QVERIFY(query.exec(QStringLiteral("select first_name from visitor_information")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Asha"));
    }
    QSqlDatabase::removeDatabase(name);
}

void SchemaTest::upgradeAddsTheAuditTrail()
{
    // A database of version 5, before the audit trail, upgraded twice over: the second time
    // finds the table and its triggers already there.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    KEST_VERIFY_SQL(database, QStringLiteral("drop table kest_audit"));
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = 5"));
    const QString name = QStringLiteral("upgraded");
    for (int round = 0; round < 2; ++round) {
        {
            const Database::Opened reopened =
                Database::open(DatabaseLocation::parse(database.location()), name);
            QVERIFY2(reopened.ok(), qPrintable(reopened.error));
            QCOMPARE(Schema::storedVersion(reopened.db), Schema::kCurrentVersion);
            const AuditTrail trail(reopened.db);
            QVERIFY(trail.record({kAdministrator, AuditAction::Login, kAdministrator, {}}).ok());
            const auto check = trail.verify();
            QVERIFY(check.ok() && check.value.intact());
            QCOMPARE(check.value.entries, round + 1);
            if (database.backend() == Backend::PostgreSQL) {
                QSqlQuery query(reopened.db);
                QVERIFY(!query.exec(QStringLiteral("delete from kest_audit")));
            }
        }
        QSqlDatabase::removeDatabase(name);
        KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = 5"));
    }
}

void SchemaTest::upgradeKeepsTelephoneNumbersAsTexts()
{
    // A database of version 3: telephone numbers stored as numbers.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const bool sqlite = database.backend() == Backend::SQLite;
    KEST_VERIFY_SQL(database, QStringLiteral("drop table visitor_information"));
    for (const QString &statement :
         Schema::tableAt(QStringLiteral("visitor_information"), 3, database.backend()))
        KEST_VERIFY_SQL(database, statement);
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = 3"));
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into dept_mast (dept_code, dept_name) "
                                   "values ('FIN', 'Finance')"));
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into empmast (emp_id, first_name, dept_code) "
                                   "values ('E1', 'Asha', 'FIN')"));
    const QString visit = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, contact_no, emp_id, "
        "meeting_date, timein) values (?, ?, ?, 'E1', ?, '09:15:00')");
    const QVariant day = sqlDate(QDate(2026, 3, 2));
    KEST_VERIFY_SQL(database, visit, {1, QStringLiteral("Rahul"), qint64(9812345678), day});
    // A landline stored as a number lost its zero long ago; it stays as it was stored.
    KEST_VERIFY_SQL(database, visit, {2, QStringLiteral("Meera"), qint64(2025550143), day});
    KEST_VERIFY_SQL(database, visit,
                    {3, QStringLiteral("Priya"), QVariant(QMetaType(QMetaType::LongLong)), day});
    // A row without a gate pass number, as older files have them.
    KEST_VERIFY_SQL(
        database, visit,
        {QVariant(QMetaType(QMetaType::Int)), QStringLiteral("Daniel"), qint64(4930123456), day});
    if (sqlite) // older SQLite files may hold a whole number as a real
        KEST_VERIFY_SQL(database, visit, {5, QStringLiteral("Sara"), 9920011223.0, day});
    const QString readRows = sqlite
        ? QStringLiteral("select rowid, gatepass_num, first_name, contact_no, typeof(contact_no) "
                         "from visitor_information order by rowid")
        : QStringLiteral("select gatepass_num, first_name, contact_no "
                         "from visitor_information order by first_name");
    const QList<QStringList> before = database.rows(readRows);
    QCOMPARE(before.size(), sqlite ? 5 : 4);

    const QString name = QStringLiteral("telephones");
    {
        const Database::Opened upgraded =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(upgraded.ok(), qPrintable(upgraded.error));
        QCOMPARE(Schema::storedVersion(upgraded.db), Schema::kCurrentVersion);
    }
    QSqlDatabase::removeDatabase(name);

    // Every visit is kept, under the same row id, and every number is its digits as a text.
    QList<QStringList> expected = before;
    for (QStringList &row : expected) {
        if (sqlite && row.at(4) != QLatin1String("null"))
            row[4] = QStringLiteral("text");
        const int phone = sqlite ? 3 : 2;
        if (row.at(phone).endsWith(QLatin1String(".0")))
            row[phone].chop(2);
    }
    QCOMPARE(database.rows(readRows), expected);
    if (sqlite)
        QCOMPARE(database.rows(readRows).at(4).at(3), QStringLiteral("9920011223"));
    else
        QCOMPARE(database
                     .scalar(QStringLiteral(
                         "select data_type from information_schema.columns where "
                         "table_name = 'visitor_information' and column_name = 'contact_no'"))
                     .toString(),
                 QStringLiteral("text"));
    // The table keeps every index of the current version.
    const QString findIndex = sqlite
        ? QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?")
        : QStringLiteral("select count(*) from pg_indexes where indexname = ?");
    for (const Schema::Declaration &table : Schema::declarations()) {
        if (table.name != QLatin1String("visitor_information"))
            continue;
        for (const Schema::Index &index : table.indexes) {
            if (index.until == 0)
                QVERIFY2(database.scalar(findIndex, {index.name}).toInt() == 1,
                         qPrintable(index.name));
        }
    }

    // The search by telephone finds the upgraded visits, and a new pass keeps its zero.
    const auto search = [&](const QString &telephone) {
        const SearchCriteria criteria{{}, {}, {}, telephone, QDate(2026, 3, 1), QDate(2026, 3, 3)};
        const auto found = VisitSearch(database.db()).run(criteria);
        return found.ok() ? found.value.rows.rowCount() : -1;
    };
    QCOMPARE(search(QStringLiteral("9812345678")), 1);
    QCOMPARE(search(QStringLiteral("2025550143")), 1);
    VisitEntry meera;
    meera.firstName = QStringLiteral("Meera");
    meera.telephone = QStringLiteral("02025550143");
    meera.employeeId = QStringLiteral("E1");
    meera.meetingDate = QDate(2026, 3, 2);
    meera.timeIn = QTime(10, 0);
    QVERIFY(VisitStore(database.db()).issue(meera).ok());
    QCOMPARE(search(QStringLiteral("02025550143")), 1);
    QCOMPARE(database
                 .scalar(QStringLiteral("select contact_no from visitor_information "
                                        "where contact_no like '0%'"))
                 .toString(),
             QStringLiteral("02025550143"));

    // Opened again, nothing is upgraded a second time.
    {
        const Database::Opened again =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(again.ok(), qPrintable(again.error));
    }
    QSqlDatabase::removeDatabase(name);
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from kest_schema")).toInt(), 1);
    QCOMPARE(search(QStringLiteral("02025550143")), 1);
}

void SchemaTest::unversionedFileWithRealTelephonesIsUpgradedToDigits()
{
    // A database from before the version was kept (version 0), its telephone column a real
    // number, as a copy of the old desk's table makes it.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const bool sqlite = database.backend() == Backend::SQLite;
    KEST_VERIFY_SQL(database, QStringLiteral("drop table kest_schema"));
    KEST_VERIFY_SQL(database, QStringLiteral("drop table visitor_information"));
    for (QString statement :
         Schema::tableAt(QStringLiteral("visitor_information"), 1, database.backend())) {
        statement.replace(QLatin1String("contact_no bigint"),
                          sqlite ? QLatin1String("contact_no real")
                                 : QLatin1String("contact_no double precision"));
        KEST_VERIFY_SQL(database, statement);
    }
    const QString visit = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, contact_no, meeting_date) "
        "values (?, ?, ?, ?)");
    const QVariant day = sqlDate(QDate(2026, 3, 2));
    KEST_VERIFY_SQL(database, visit, {1, QStringLiteral("Rahul"), 9812345678.0, day});
    KEST_VERIFY_SQL(database, visit,
                    {2, QStringLiteral("Priya"), QVariant(QMetaType(QMetaType::Double)), day});
    QCOMPARE(Schema::storedVersion(database.db()), 0);

    const QString name = QStringLiteral("unversioned");
    {
        const Database::Opened upgraded =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(upgraded.ok(), qPrintable(upgraded.error));
        QCOMPARE(Schema::storedVersion(upgraded.db), Schema::kCurrentVersion);
    }
    QSqlDatabase::removeDatabase(name);

    // The digits of each number, as a text; NULL stays NULL.
    const QString readRows = sqlite
        ? QStringLiteral("select first_name, contact_no, typeof(contact_no) from "
                         "visitor_information order by gatepass_num")
        : QStringLiteral("select first_name, contact_no, pg_typeof(contact_no)::text from "
                         "visitor_information order by gatepass_num");
    QCOMPARE(database.rows(readRows),
             (QList<QStringList>{
                 {QStringLiteral("Rahul"), QStringLiteral("9812345678"), QStringLiteral("text")},
                 {QStringLiteral("Priya"), QStringLiteral("<null>"),
                  sqlite ? QStringLiteral("null") : QStringLiteral("text")}}));
    // A new pass keeps its leading zero.
    VisitEntry meera;
    meera.firstName = QStringLiteral("Meera");
    meera.telephone = QStringLiteral("02025550143");
    meera.employeeId = QStringLiteral("E1");
    meera.meetingDate = QDate(2026, 3, 2);
    meera.timeIn = QTime(10, 0);
    QVERIFY(VisitStore(database.db()).issue(meera).ok());
    QCOMPARE(database
                 .scalar(QStringLiteral("select contact_no from visitor_information where "
                                        "gatepass_num = 3"))
                 .toString(),
             QStringLiteral("02025550143"));
}

void SchemaTest::missingFileIsCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sqlite"));
    {
        const Database::Opened opened =
            Database::open(DatabaseLocation::parse(path), QStringLiteral("created"));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QVERIFY(QFile::exists(path));
        QCOMPARE(Schema::storedVersion(opened.db), Schema::kCurrentVersion);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("created"));
}

void SchemaTest::unusableFilesAreReportedClearly_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder")
        << QStringLiteral("nowhere/db2.sqlite") << QByteArray() << QStringLiteral("does not exist");
    QTest::newRow("not a database")
        << QStringLiteral("notes.sqlite")
        << QByteArray("These are notes, not a database.\n").repeated(200)
        << QStringLiteral("not a database");
    QTest::newRow("a folder") << QStringLiteral("folder.sqlite") << QByteArray("dir")
                              << QStringLiteral("is a folder");
}

void SchemaTest::unusableFilesAreReportedClearly()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    if (content == "dir") {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(path), QStringLiteral("bad"));
    QVERIFY(!opened.ok());
    QVERIFY2(opened.error.contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
             qPrintable(opened.error));
    QVERIFY2(opened.error.contains(reason), qPrintable(opened.error));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("bad")));
}

void SchemaTest::lockedFileIsReported()
{
    if (TestDatabase::usingPostgres())
        QSKIP("file locks concern SQLite only");
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QSqlQuery lock(database.db());
    QVERIFY(lock.exec(QStringLiteral("begin exclusive")));
    const Database::Opened second =
        Database::open(DatabaseLocation::parse(database.location()), QStringLiteral("second"));
    lock.exec(QStringLiteral("rollback"));
    QVERIFY(!second.ok());
    QVERIFY2(second.error.contains(QLatin1String("locked")), qPrintable(second.error));
}

void SchemaTest::postgresUrlIsParsed()
{
    const DatabaseLocation url = DatabaseLocation::parse(
        QStringLiteral("postgresql://desk:s%40cret@db.example:6543/frontdesk?sslmode=require"));
    QCOMPARE(url.backend, Backend::PostgreSQL);
    QCOMPARE(url.host, QStringLiteral("db.example"));
    QCOMPARE(url.port, 6543);
    QCOMPARE(url.databaseName, QStringLiteral("frontdesk"));
    QCOMPARE(url.userName, QStringLiteral("desk"));
    QCOMPARE(url.password, QStringLiteral("s@cret"));
    QCOMPARE(url.options, QStringLiteral("sslmode=require"));
    QVERIFY(!url.displayName().contains(QLatin1String("cret")));
    const DatabaseLocation file = DatabaseLocation::parse(QStringLiteral("/srv/desk/db2.sqlite"));
    QCOMPARE(file.backend, Backend::SQLite);
    QCOMPARE(file.filePath, QStringLiteral("/srv/desk/db2.sqlite"));
}

void SchemaTest::startUpNamesADamagedFile_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("refusedAtOpen");
    // The table list is read at every open; the other pages by the check that follows it.
    QTest::newRow("the table list") << qint64(100) << qint64(4096 - 100) << true;
    QTest::newRow("pages of the visits' table") << qint64(5 * 4096) << qint64(3 * 4096) << false;
}

void SchemaTest::aUrlWithSeveralServers_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");
    QTest::newRow("primary and standby")
        << QStringLiteral("postgresql://desk:s%40cret@db1.example:5432,db2.example:5433/kest"
                          "?target_session_attrs=read-write")
        << QStringList{QStringLiteral("db1.example:5432"), QStringLiteral("db2.example:5433")}
        << QStringLiteral("target_session_attrs=read-write")
        << QStringLiteral("postgresql://desk@db1.example:5432,db2.example:5433/kest");
    // A desk stores passes: of several servers, it wants the one that takes them.
    QTest::newRow("ports left out, read-write asked for")
        << QStringLiteral("postgres://desk@db1,db2,db3/kest")
        << QStringList{QStringLiteral("db1:5432"), QStringLiteral("db2:5432"),
                       QStringLiteral("db3:5432")}
        << QStringLiteral("target_session_attrs=read-write")
        << QStringLiteral("postgresql://desk@db1:5432,db2:5432,db3:5432/kest");
    QTest::newRow("the site's own choice kept")
        << QStringLiteral("postgresql://db1:6000,db2:6001/kest?target_session_attrs=primary")
        << QStringList{QStringLiteral("db1:6000"), QStringLiteral("db2:6001")}
        << QStringLiteral("target_session_attrs=primary")
        << QStringLiteral("postgresql://db1:6000,db2:6001/kest");
    QTest::newRow("IPv6 addresses in brackets")
        << QStringLiteral("postgresql://desk:pw@[::1]:5433,[fd00::2]/kest?sslmode=require")
        << QStringList{QStringLiteral("::1:5433"), QStringLiteral("fd00::2:5432")}
        << QStringLiteral("sslmode=require;target_session_attrs=read-write")
        << QStringLiteral("postgresql://desk@[::1]:5433,[fd00::2]:5432/kest");
    QTest::newRow("one server as before")
        << QStringLiteral("postgresql://desk:pw@db.example:6543/kest")
        << QStringList{QStringLiteral("db.example:6543")} << QString()
        << QStringLiteral("postgresql://desk@db.example:6543/kest");
}

void SchemaTest::aUrlWithSeveralServers()
{
    QFETCH(QString, url);
    QFETCH(QStringList, servers);
    QFETCH(QString, options);
    QFETCH(QString, shown);
    const DatabaseLocation location = DatabaseLocation::parse(url);
    QCOMPARE(location.backend, Backend::PostgreSQL);
    QStringList read;
    for (const DatabaseLocation::Server &server : location.servers())
        read << server.host + QLatin1Char(':') + QString::number(server.port);
    QCOMPARE(read, servers);
    QCOMPARE(location.databaseName, QStringLiteral("kest"));
    QCOMPARE(location.options, options);
    QCOMPARE(location.displayName(), shown);

    // The settings file gives back the URL as it was written, commas and all.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kest.ini"));
    Settings(ini).setDatabase(url);
    QCOMPARE(Settings(ini).database(), url);
}

void SchemaTest::startUpNamesADamagedFile()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(bool, refusedAtOpen);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db2.sqlite"));
    QVERIFY(makeDatabaseFile(path));
    QFile file(path);
    QVERIFY(file.size() > 8 * 4096);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(offset);
    file.write(QByteArray(length, '\x5a'));
    file.close();
    const auto closing =
        qScopeGuard([] { QSqlDatabase::removeDatabase(QStringLiteral("damaged")); });
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(path), QStringLiteral("damaged"));
    QString message;
    if (refusedAtOpen) {
        QVERIFY(!opened.ok());
        message = opened.error;
    } else {
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        IntegrityCheck check;
        QSignalSpy finished(&check, &IntegrityCheck::finished);
        QVERIFY(check.start(opened.db, QDateTime::currentDateTimeUtc()));
        QVERIFY(finished.wait(30000));
        const auto outcome = finished.at(0).at(0).value<IntegrityCheck::Outcome>();
        QCOMPARE(int(outcome.state), int(IntegrityCheck::Outcome::State::Damaged));
        message = outcome.message();
        QVERIFY(message.contains(QDir::toNativeSeparators(path)));
        QVERIFY(!IntegrityCheck::lastClean(opened.db).isValid());
    }
    QVERIFY2(message.contains(QLatin1String("damaged"))
                 && message.contains(QLatin1String("Restore it from a backup")),
             qPrintable(message));
}

void SchemaTest::cleanCheckIsRecorded()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    if (database.backend() != Backend::SQLite) {
        // The server keeps its own pages; the desk has no file to check.
        IntegrityCheck check;
        QVERIFY(!check.start(database.db(), QDateTime::currentDateTimeUtc()));
        return;
    }
    const QDateTime startedAt(QDate(2026, 3, 2), QTime(7, 45), Qt::UTC);
    IntegrityCheck check;
    QSignalSpy finished(&check, &IntegrityCheck::finished);
    QVERIFY(check.start(database.db(), startedAt));
    QVERIFY(!check.start(database.db(), startedAt)); // one at a time
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.at(0).at(0).value<IntegrityCheck::Outcome>().clean());
    QVERIFY(finished.at(0).at(0).value<IntegrityCheck::Outcome>().message().isEmpty());
    QCOMPARE(IntegrityCheck::lastClean(database.db()), startedAt);
    QVERIFY(!check.isRunning());
    // A later check records its own time over the earlier one.
    QVERIFY(check.start(database.db(), startedAt.addDays(1)));
    QVERIFY(finished.wait(30000));
    QCOMPARE(IntegrityCheck::lastClean(database.db()), startedAt.addDays(1));
}

void SchemaTest::startUpNamesAFolderThatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFile::permissions(dir.path()) | QFile::ExeOther
                                      | QFile::ReadOther | QFile::ExeGroup));
    const QString folder = dir.filePath(QStringLiteral("desk"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/db2.sqlite");
    QVERIFY(makeDatabaseFile(path));
    // The file itself can be written by the desk's user; its folder cannot.
    QVERIFY(::chown(path.toLocal8Bit().constData(), AsNobody::uid(), AsNobody::gid()) == 0);
    QVERIFY(QFile::setPermissions(folder,
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    Database::Opened opened;
    {
        AsNobody nobody;
        opened = Database::open(DatabaseLocation::parse(path), QStringLiteral("readonly"));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!opened.ok());
    QVERIFY2(opened.error.contains(QLatin1String("cannot be written to")),
             qPrintable(opened.error));
    QVERIFY2(opened.error.contains(QDir::toNativeSeparators(folder)), qPrintable(opened.error));
}

void SchemaTest::newFileIsReadableByItsOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db2.sqlite"));
    const QString name = QStringLiteral("private");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QSqlQuery query(opened.db);
        QVERIFY(query.exec(QStringLiteral("insert into dept_mast (dept_code) values ('FIN')")));
        const auto ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QCOMPARE(QFile::permissions(path), ownerOnly);
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        QCOMPARE(QFile::permissions(path + QStringLiteral("-wal")), ownerOnly);
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// What the database layer said on the log (stderr), while it is collected.
QStringList g_said;
void collect(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1String(context.category) == QLatin1String("kest.db"))
        g_said << text;
}

int modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

void SchemaTest::olderFileReadableByEveryoneIsMadeOwnerOnly_data()
{
    QTest::addColumn<bool>("anotherUsersFile");
    QTest::newRow("the desk's own file") << false;
    QTest::newRow("a file of another user") << true;
}

void SchemaTest::olderFileReadableByEveryoneIsMadeOwnerOnly()
{
    if (TestDatabase::usingPostgres())
        QSKIP("concerns a SQLite file");
    QFETCH(bool, anotherUsersFile);
    if (anotherUsersFile && geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db2.sqlite"));
    const QStringList files = {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    // A desk keeps the file open, so its log files are there; an earlier version let everyone
    // read all three.
    const QString first = QStringLiteral("earlier desk");
    const QString second = QStringLiteral("this desk");
    {
        const Database::Opened earlier = Database::open(DatabaseLocation::parse(path), first);
        QVERIFY2(earlier.ok(), qPrintable(earlier.error));
        QSqlQuery query(earlier.db);
        QVERIFY(query.exec(QStringLiteral("insert into dept_mast (dept_code) values ('FIN')")));
        for (const QString &file : files) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
            if (anotherUsersFile)
                QVERIFY(
                    ::chown(QFile::encodeName(file).constData(), AsNobody::uid(), AsNobody::gid())
                    == 0);
        }

        g_said.clear();
        const QtMessageHandler before = qInstallMessageHandler(collect);
        for (int open = 0; open < 2; ++open) {
            const Database::Opened opened = Database::open(DatabaseLocation::parse(path), second);
            QVERIFY2(opened.ok(), qPrintable(opened.error));
        }
        qInstallMessageHandler(before);
        // While both are open, the log files are there too.
        for (const QString &file : files)
            QCOMPARE(modeOf(file), anotherUsersFile ? 0644 : 0600);
        QSqlDatabase::database(second, false).close();
    }
    QSqlDatabase::database(first, false).close();
    QSqlDatabase::removeDatabase(first);
    QSqlDatabase::removeDatabase(second);

    if (anotherUsersFile) {
        // Its owner's to decide: left as it was, and nothing said.
        QVERIFY2(g_said.isEmpty(), qPrintable(g_said.join(QLatin1Char('\n'))));
        return;
    }
    // Said once, naming the file; the second opening found nothing to change.
    QCOMPARE(g_said.size(), 1);
    QVERIFY2(g_said.constFirst().contains(path)
                 && g_said.constFirst().contains(QLatin1String("owner only")),
             qPrintable(g_said.constFirst()));
}

void SchemaTest::writeAheadLogIsInForce_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("new database") << false;
    QTest::newRow("database of an older version, rollback journal") << true;
}

void SchemaTest::writeAheadLogIsInForce()
{
    if (TestDatabase::usingPostgres())
        QSKIP("concerns a SQLite file");
    QFETCH(bool, older);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db2.sqlite"));
    if (older) {
        // The tables of version 1 in a file with the journal mode SQLite starts with.
        const QString name = QStringLiteral("older");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(
                query.exec(QStringLiteral("create table kest_schema (version integer not null)")));
            QVERIFY(query.exec(QStringLiteral("insert into kest_schema values (1)")));
            QVERIFY(query.exec(QStringLiteral(
                "create table visitor_information (gatepass_num integer, first_name text, "
                "middle_name text, last_name text, address text, vist_company text, "
                "contact_no bigint, emp_id text, purpose text, meeting_date date, timein time, "
                "timeout time, item1 text, item2 text, item3 text, itemquantity integer, "
                "exitdate date)")));
            QVERIFY(query.exec(QStringLiteral("pragma journal_mode")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("delete"));
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QString name = QStringLiteral("wal");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QSqlQuery query(opened.db);
        QVERIFY(query.exec(QStringLiteral("pragma journal_mode")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(query.exec(QStringLiteral("pragma synchronous")) && query.next());
        QCOMPARE(query.value(0).toInt(), 2); // FULL
        QCOMPARE(Schema::storedVersion(opened.db), Schema::kCurrentVersion);
    }
    QSqlDatabase::removeDatabase(name);
}

void SchemaTest::desksStartingAtOnceAllOpenTheDatabase()
{
    constexpr int kDesks = 8;
    QTemporaryDir dir;
    QString location = dir.filePath(QStringLiteral("db2.sqlite"));
    if (TestDatabase::usingPostgres()) {
        TestDatabase database;
        QVERIFY2(database.ok(), qPrintable(database.error()));
        KEST_VERIFY_SQL(database, QStringLiteral("drop schema public cascade"));
        KEST_VERIFY_SQL(database, QStringLiteral("create schema public"));
        location = database.location();
    }
    std::latch start(kDesks);
    QStringList errors(kDesks);
    QList<QThread *> desks;
    for (int i = 0; i < kDesks; ++i) {
        desks << QThread::create([&, i] {
            const QString name = QStringLiteral("desk%1").arg(i);
            start.arrive_and_wait();
            {
                const Database::Opened opened =
                    Database::open(DatabaseLocation::parse(location), name);
                errors[i] = opened.error;
            }
            QSqlDatabase::removeDatabase(name);
        });
        desks.last()->start();
    }
    for (QThread *desk : std::as_const(desks)) {
        desk->wait();
        delete desk;
    }
    for (const QString &error : std::as_const(errors))
        QVERIFY2(error.isEmpty(), qPrintable(error));
    const Database::Opened check =
        Database::open(DatabaseLocation::parse(location), QStringLiteral("check"));
    QVERIFY2(check.ok(), qPrintable(check.error));
    QSqlQuery query(check.db);
    QVERIFY(query.exec(QStringLiteral("select count(*), max(version) from kest_schema"))
            && query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(query.value(1).toInt(), Schema::kCurrentVersion);
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
