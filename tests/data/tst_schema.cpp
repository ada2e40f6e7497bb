// Opening the desk database: the schema on a new database, its keys, the version, and the
// clear refusals for files that cannot serve as a database.
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "support/TestDesk.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class SchemaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTableAndColumnIsCreated();
    void versionIsStoredAndEnsureIsRepeatable();
    void keysRefuseDuplicatesAndEmptyValues_data();
    void keysRefuseDuplicatesAndEmptyValues();
    void datesAndTimesRoundTrip();
    void newerSchemaIsRefused();
    void upgradeAddsTheSearchIndexes();
    void missingFileIsCreated();
    void unusableFilesAreReportedClearly_data();
    void unusableFilesAreReportedClearly();
    void lockedFileIsReported();
    void postgresUrlIsParsed();
};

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

void SchemaTest::versionIsStoredAndEnsureIsRepeatable()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(Schema::storedVersion(database.db()), Schema::kCurrentVersion);
    KEST_VERIFY_SQL(database, QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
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
    const QString pass = QStringLiteral("insert into visitor_information (gatepass_num) values (?)");
    const QString emp = QStringLiteral("insert into empmast (emp_id) values (?)");
    const QString dept = QStringLiteral("insert into dept_mast (dept_code) values (?)");
    const QString user = QStringLiteral("insert into login (user_name) values (?)");
    QTest::newRow("gate pass number twice") << pass << pass << QVariantList{7} << QVariantList{7};
    QTest::newRow("employee id in other case") << emp << emp << QVariantList{QStringLiteral("E001")}
                                               << QVariantList{QStringLiteral("e001")};
    QTest::newRow("empty employee id") << QString() << emp << QVariantList{}
                                       << QVariantList{QString(QLatin1String(""))};
    QTest::newRow("department code twice") << dept << dept << QVariantList{QStringLiteral("FIN")}
                                           << QVariantList{QStringLiteral("fin")};
    QTest::newRow("empty department code") << QString() << dept << QVariantList{}
                                           << QVariantList{QString(QLatin1String(""))};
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
    QVERIFY(query.exec(QStringLiteral("select meeting_date, timein, timeout from visitor_information")));
    QVERIFY(query.next());
    QCOMPARE(dateFromSql(query.value(0)), QDate(2026, 3, 2));
    QCOMPARE(timeFromSql(query.value(1)), QTime(9, 15, 0));
    QVERIFY(query.value(2).isNull());
    // A date compares as a date: the range is inclusive at both ends.
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from visitor_information where "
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
    QVERIFY2(reopened.error.contains(QLatin1String("newer version of kest")), qPrintable(reopened.error));
}

void SchemaTest::upgradeAddsTheSearchIndexes()
{
    // A database as the first version left it: single-column indexes on the searched values.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    const QStringList searchIndexes = {
        QStringLiteral("visitor_information_first_name_date"),
        QStringLiteral("visitor_information_emp_id_date"),
        QStringLiteral("visitor_information_contact_no_date"),
        QStringLiteral("visitor_information_first_name_pass"),
        QStringLiteral("visitor_information_open_passes")};
    for (const QString &index : searchIndexes)
        KEST_VERIFY_SQL(database, QStringLiteral("drop index ") + index);
    KEST_VERIFY_SQL(database, QStringLiteral("create index visitor_information_first_name "
                                             "on visitor_information (lower(first_name))"));
    KEST_VERIFY_SQL(database, QStringLiteral("insert into visitor_information (gatepass_num, "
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

void SchemaTest::missingFileIsCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sqlite"));
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), QStringLiteral("created"));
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
    QTest::newRow("missing folder") << QStringLiteral("nowhere/db2.sqlite") << QByteArray()
                                    << QStringLiteral("does not exist");
    QTest::newRow("not a database") << QStringLiteral("notes.sqlite")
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
    const Database::Opened opened = Database::open(DatabaseLocation::parse(path), QStringLiteral("bad"));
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

QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
