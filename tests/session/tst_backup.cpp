// Backing up the desk database: SQLite's online copy taken while another connection writes,
// the refusals that never cost an earlier backup, and `kest --backup` on the terminal.
#include "data/Database.h"
#include "desk/Session.h"
#include "session/DatabaseBackup.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kest;
using namespace kest::test;

Q_DECLARE_METATYPE(kest::Session)

class BackupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyTakenWhileAnotherConnectionWritesIsConsistent_data();
    void copyTakenWhileAnotherConnectionWritesIsConsistent();
    void refusalsKeepTheEarlierBackup_data();
    void refusalsKeepTheEarlierBackup();
    void postgresIsLeftToTheServersTools();
    void onlyTheAdministratorBacksUp_data();
    void onlyTheAdministratorBacksUp();
    void programBacksUpOnTheTerminal_data();
    void programBacksUpOnTheTerminal();
};

namespace {

const QString kInsertVisit =
    QStringLiteral("insert into visitor_information (gatepass_num, first_name, vist_company, "
                   "meeting_date, timein) "
                   "values (?, ?, 'Harbour Freight Ltd', '2026-03-02', '09:15:00')");

// The visits of a database file, read through the program's own opening of it.
struct OpenedCopy
{
    QString error;
    QString integrity;
    qint64 count = -1;
    qint64 largest = -1;
};

OpenedCopy openCopy(const QString &path)
{
    OpenedCopy copy;
    const QString name = QStringLiteral("backup_copy");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
        if (!opened.ok()) {
            copy.error = opened.error;
        } else {
            QSqlQuery query(opened.db);
            query.exec(QStringLiteral("pragma integrity_check"));
            if (query.next())
                copy.integrity = query.value(0).toString();
            query.exec(QStringLiteral(
                "select count(*), coalesce(max(gatepass_num), 0) from visitor_information"));
            if (query.next()) {
                copy.count = query.value(0).toLongLong();
                copy.largest = query.value(1).toLongLong();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return copy;
}

bool makeSqliteDatabase(const QString &path, int visits)
{
    const QString name = QStringLiteral("backup_source");
    bool ok = false;
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
        QSqlDatabase db = opened.db;
        if (opened.ok() && db.transaction()) {
            QSqlQuery query(db);
            query.prepare(kInsertVisit);
            ok = true;
            for (int number = 1; ok && number <= visits; ++number) {
                query.addBindValue(number);
                query.addBindValue(QStringLiteral("Visitor %1").arg(number));
                ok = query.exec();
            }
            ok = ok && db.commit();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void BackupTest::copyTakenWhileAnotherConnectionWritesIsConsistent_data()
{
    QTest::addColumn<QString>("journalMode");
    // With a rollback journal the writer waits for the copy's read; with a write-ahead log it
    // goes on committing while the copy is read.
    QTest::newRow("rollback journal") << QStringLiteral("delete");
    QTest::newRow("write-ahead log") << QStringLiteral("wal");
}

void BackupTest::copyTakenWhileAnotherConnectionWritesIsConsistent()
{
    QFETCH(QString, journalMode);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    if (database.backend() != Backend::SQLite)
        QSKIP("the online copy is SQLite's; PostgreSQL is backed up by its server's tools");
    QCOMPARE(database.scalar(QStringLiteral("pragma journal_mode = ") + journalMode).toString(),
             journalMode);

    // Enough visits that the copy takes a while, then a second connection that goes on
    // issuing passes, one committed visit at a time, until the copy is done.
    constexpr int kStored = 40000;
    QVERIFY(database.exec(QStringLiteral("delete from visitor_information")));
    {
        QVERIFY(database.db().transaction());
        QSqlQuery query(database.db());
        query.prepare(kInsertVisit);
        for (int number = 1; number <= kStored; ++number) {
            query.addBindValue(number);
            query.addBindValue(QStringLiteral("Visitor %1").arg(number));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        QVERIFY(database.db().commit());
    }

    std::atomic<qint64> committed{kStored};
    std::atomic<bool> stop{false};
    std::atomic<bool> writerFailed{false};
    const QString path = database.location();
    std::thread writer([&] {
        const QString name = QStringLiteral("backup_writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                writerFailed = true;
            } else {
                QSqlQuery query(db);
                query.prepare(kInsertVisit);
                while (!stop) {
                    const qint64 next = committed + 1;
                    query.addBindValue(next);
                    query.addBindValue(QStringLiteral("Late visitor %1").arg(next));
                    if (!query.exec()) {
                        writerFailed = true;
                        break;
                    }
                    committed = next;
                    // Passes come one after the other, not in a loop that takes the write
                    // lock back the moment it is free: in rollback journal mode such a loop
                    // starves every other writer (the copy's audit entry), however long it
                    // waits.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    });

    QTemporaryDir backups;
    const QString target = backups.filePath(QStringLiteral("desk-backup.sqlite"));
    QTRY_VERIFY(committed > kStored + 20 || writerFailed);
    const qint64 committedBefore = committed;
    const DatabaseBackup::Result result =
        DatabaseBackup::backUp(Session{true, kAdministrator}, database.db(), target);
    const qint64 committedAfter = committed;
    // The desk keeps working after the copy too.
    QTRY_VERIFY(committed > committedAfter + 20 || writerFailed);
    stop = true;
    writer.join();
    QVERIFY(!writerFailed);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QVERIFY2(result.value.contains(target), qPrintable(result.value));

    QCOMPARE(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

    const OpenedCopy copy = openCopy(target);
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    QCOMPARE(copy.integrity, QStringLiteral("ok"));
    // Every visit committed before the copy began is in it, and the copy is one committed
    // state: the passes 1..n with no gap, n no later than the last commit during the copy.
    QVERIFY2(copy.count >= committedBefore,
             qPrintable(QStringLiteral("%1 < %2").arg(copy.count).arg(committedBefore)));
    QVERIFY(copy.count <= committedAfter);
    QCOMPARE(copy.largest, copy.count);
}

void BackupTest::refusalsKeepTheEarlierBackup_data()
{
    QTest::addColumn<QString>("source"); // relative to the test folder
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing database file")
        << QStringLiteral("gone.sqlite") << QStringLiteral("backup.sqlite")
        << QStringLiteral("does not exist");
    QTest::newRow("folder of the backup missing")
        << QStringLiteral("db2.sqlite") << QStringLiteral("nowhere/backup.sqlite")
        << QStringLiteral("does not exist");
    QTest::newRow("backup onto the database itself")
        << QStringLiteral("db2.sqlite") << QStringLiteral("db2.sqlite")
        << QStringLiteral("database itself");
    QTest::newRow("source is not a database")
        << QStringLiteral("notes.txt") << QStringLiteral("backup.sqlite")
        << QStringLiteral("not a database");
}

void BackupTest::refusalsKeepTheEarlierBackup()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(makeSqliteDatabase(dir.filePath(QStringLiteral("db2.sqlite")), 3));
    {
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(4096, 'x'));
    }
    const QString earlier = dir.filePath(target);
    const QByteArray earlierContents = contents(earlier);
    if (earlierContents.isEmpty() && QFileInfo(earlier).absoluteDir().exists()) {
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier backup");
    }
    const QByteArray before = contents(earlier);

    const DatabaseBackup::Result result =
        DatabaseBackup::backUp(DatabaseLocation::parse(dir.filePath(source)), earlier);
    QVERIFY(result.failed());
    QVERIFY2(result.error.text().contains(reason), qPrintable(result.error.text()));
    QCOMPARE(contents(earlier), before);
    QVERIFY(!QFile::exists(earlier + QStringLiteral(".part")));
}

void BackupTest::postgresIsLeftToTheServersTools()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("backup.sqlite"));
    const DatabaseLocation server =
        DatabaseLocation::parse(QStringLiteral("postgresql://desk:secret@db.example:5433/kest"));
    const DatabaseBackup::Result result = DatabaseBackup::backUp(server, target);
    QCOMPARE(result.refusal, std::optional(BackupRefusal::ServerTools));
    const QString advice = DatabaseBackup::serverToolsAdvice(server);
    QVERIFY(advice.contains(QLatin1String("pg_dump")));
    QVERIFY(advice.contains(QLatin1String("postgresql://desk@db.example:5433/kest")));
    QVERIFY(!advice.contains(QLatin1String("secret")));
    QVERIFY(!QFile::exists(target));
}

void BackupTest::onlyTheAdministratorBacksUp_data()
{
    QTest::addColumn<Session>("session");
    QTest::addColumn<bool>("copied");
    QTest::newRow("nobody logged in") << Session{false, kAdministrator} << false;
    QTest::newRow("a desk user") << Session{true, QStringLiteral("DESK")} << false;
    QTest::newRow("the administrator") << Session{true, kAdministrator} << true;
}

void BackupTest::onlyTheAdministratorBacksUp()
{
    QFETCH(Session, session);
    QFETCH(bool, copied);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("desk.sqlite"));
    QVERIFY(makeSqliteDatabase(source, 3));
    const QString target = dir.filePath(QStringLiteral("backup.sqlite"));
    const QString name = QStringLiteral("backup_desk");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(source), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        const DatabaseBackup::Result result = DatabaseBackup::backUp(session, opened.db, target);
        QCOMPARE(result.ok(), copied);
        if (!copied)
            QCOMPARE(result.refusal, std::optional(BackupRefusal::NotAdministrator));
        QCOMPARE(QFile::exists(target), copied);
    }
    QSqlDatabase::removeDatabase(name);
}

void BackupTest::programBacksUpOnTheTerminal_data()
{
    QTest::addColumn<QString>("database"); // "db2" is a desk database of 5 visits
    QTest::addColumn<bool>("nameTarget");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("done") << QStringLiteral("db2") << true << 0
                          << QStringLiteral("was backed up to") << QString();
    QTest::newRow("missing database") << QStringLiteral("missing.sqlite") << true << 2 << QString()
                                      << QStringLiteral("does not exist");
    QTest::newRow("postgresql") << QStringLiteral("postgresql://desk@127.0.0.1:1/kest") << true
                                << 64 << QString() << QStringLiteral("pg_dump");
    QTest::newRow("no file named") << QStringLiteral("db2") << false << 64 << QString()
                                   << QStringLiteral("Missing value after '--backup'");
}

void BackupTest::programBacksUpOnTheTerminal()
{
    QFETCH(QString, database);
    QFETCH(bool, nameTarget);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QTemporaryDir dir;
    const QString desk = dir.filePath(QStringLiteral("db2.sqlite"));
    QVERIFY(makeSqliteDatabase(desk, 5));
    const QString location = database == QLatin1String("db2") ? desk
        : database.startsWith(QLatin1String("postgresql"))    ? database
                                                              : dir.filePath(database);
    const QString target = dir.filePath(QStringLiteral("copy.sqlite"));
    QStringList arguments{QStringLiteral("--database"), location};
    arguments << QStringLiteral("--settings") << dir.filePath(QStringLiteral("kest.ini"));
    arguments << QStringLiteral("--backup");
    if (nameTarget)
        arguments << target;

    QProcess kest;
    kest.start(QStringLiteral(KEST_PROGRAM), arguments);
    QVERIFY(kest.waitForFinished(30000));
    const QString out = QString::fromUtf8(kest.readAllStandardOutput());
    const QString err = QString::fromUtf8(kest.readAllStandardError());
    QCOMPARE(kest.exitStatus(), QProcess::NormalExit);
    QVERIFY2(kest.exitCode() == exitCode, qPrintable(out + err));
    QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(target));
        return;
    }

    // The copy opens in the program: it starts on it and sets a password there.
    const OpenedCopy copy = openCopy(target);
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    QCOMPARE(copy.integrity, QStringLiteral("ok"));
    QCOMPARE(copy.count, 5);
    QProcess onCopy;
    onCopy.start(QStringLiteral(KEST_PROGRAM),
                 {QStringLiteral("--database"), target, QStringLiteral("--settings"),
                  dir.filePath(QStringLiteral("kest.ini")), QStringLiteral("--set-password"),
                  QStringLiteral("CHIEF")});
    onCopy.write("chief1234\n");
    onCopy.closeWriteChannel();
    QVERIFY(onCopy.waitForFinished(30000));
    QVERIFY2(onCopy.exitCode() == 0, onCopy.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
