#include "session/DatabaseBackup.h"

#include "audit/AuditTrail.h"
#include "desk/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kest {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Closes a handle however the copy ends.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close(db); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

// Copies every page of `sourcePath` into the new file `partPath` and checks the copy.
QString copyPages(const QString &sourcePath, const QString &partPath)
{
    // A handle of its own on the file the desk has open: the copy reads a snapshot of the
    // committed data while the desk's connection goes on writing.
    Handle source;
    if (sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &source.db,
                        SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        return source.error();
    sqlite3_busy_timeout(source.db, 5000);
    Handle target;
    if (sqlite3_open_v2(QFile::encodeName(partPath).constData(), &target.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return target.error();

    sqlite3_backup *backup = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!backup)
        return target.error();
    // All pages in one step: the copy is one read transaction, so it is one consistent state.
    // A writer holding the file is waited for by the busy timeout.
    int rc = sqlite3_backup_step(backup, -1);
    for (int attempt = 0; (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempt < 50; ++attempt) {
        sqlite3_sleep(100);
        rc = sqlite3_backup_step(backup, -1);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    if (finished != SQLITE_OK)
        return target.error();

    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(target.db, "pragma integrity_check", -1, &check, nullptr) != SQLITE_OK)
        return target.error();
    QString verdict;
    if (sqlite3_step(check) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    if (verdict != QLatin1String("ok"))
        return DatabaseBackup::tr("the copy failed its integrity check (%1)").arg(verdict);
    return {};
}

QString backUpSqlite(const QString &sourcePath, const QString &targetPath)
{
    const QFileInfo source(sourcePath);
    if (!source.isFile())
        return DatabaseBackup::tr("the database file %1 does not exist").arg(native(sourcePath));
    const QFileInfo target(targetPath);
    if (targetPath.isEmpty() || target.isDir())
        return DatabaseBackup::tr("no backup file was named");
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return DatabaseBackup::tr("the backup cannot replace the database itself");
    if (!QFileInfo(target.absolutePath()).isDir())
        return DatabaseBackup::tr("the folder %1 does not exist")
            .arg(native(target.absolutePath()));

    // The copy is written beside the target and renamed into place when complete, so an
    // earlier backup is never lost to a failed one. Like the database, it is its owner's only.
    const QString partPath = target.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(partPath);
    {
        QFile part(partPath);
        if (!part.open(QIODevice::WriteOnly))
            return part.errorString();
        part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString problem = copyPages(source.absoluteFilePath(), partPath);
    if (problem.isEmpty() && target.exists() && !QFile::remove(target.absoluteFilePath()))
        problem = DatabaseBackup::tr("the earlier file could not be replaced");
    if (problem.isEmpty() && !QFile::rename(partPath, target.absoluteFilePath()))
        problem = DatabaseBackup::tr("the copy could not be renamed to the backup file");
    if (!problem.isEmpty())
        QFile::remove(partPath);
    return problem;
}

} // namespace

bool DatabaseBackup::copiesToFile(const QSqlDatabase &db)
{
    return Database::backendOf(db) != Backend::PostgreSQL;
}

QString DatabaseBackup::serverToolsAdvice(const DatabaseLocation &source)
{
    return tr("The database %1 is kept by a PostgreSQL server. Back it up with the server's own "
              "tools, for example pg_dump.")
        .arg(source.displayName());
}

DatabaseBackup::Result DatabaseBackup::backUp(const DatabaseLocation &source, const QString &target)
{
    if (source.backend == Backend::PostgreSQL)
        return BackupRefusal::ServerTools;
    if (const QString problem = backUpSqlite(source.filePath, target); !problem.isEmpty())
        return makeError(tr("The database %1 could not be backed up to %2: %3.")
                             .arg(source.displayName(), native(target), problem));
    return tr("The database %1 was backed up to %2.").arg(source.displayName(), native(target));
}

DatabaseBackup::Result DatabaseBackup::backUp(const Session &session, const QSqlDatabase &db,
                                              const QString &target)
{
    if (!session.isAdministrator())
        return BackupRefusal::NotAdministrator;
    const Result copied = backUp(locationOf(db), target);
    if (!copied.ok())
        return copied;
    // The copy is a file outside the database: its entry follows once it is complete.
    if (const DbStatus recorded =
            AuditTrail(db).record({session.userName, AuditAction::BackedUp, native(target), {}});
        !recorded.ok())
        return makeError(tr("The copy was made, but its audit entry could not be recorded: %1")
                             .arg(recorded.error.text()));
    return copied;
}

DatabaseLocation DatabaseBackup::locationOf(const QSqlDatabase &db)
{
    DatabaseLocation location;
    if (Database::backendOf(db) == Backend::PostgreSQL) {
        location.backend = Backend::PostgreSQL;
        // Several servers stand in the host name as a list, their ports in the options.
        const QStringList hosts = db.hostName().split(QLatin1Char(','));
        QStringList ports;
        const QStringList options = db.connectOptions().split(QLatin1Char(';'));
        for (const QString &option : options) {
            if (option.trimmed().startsWith(QLatin1String("port=")))
                ports = option.trimmed().mid(5).split(QLatin1Char(','));
        }
        const auto portAt = [&](qsizetype i) {
            if (i < ports.size() && ports.at(i).toInt() > 0)
                return ports.at(i).toInt();
            return db.port() > 0 ? db.port() : 5432;
        };
        location.host = hosts.constFirst();
        location.port = portAt(0);
        for (qsizetype i = 1; i < hosts.size(); ++i)
            location.standbys << DatabaseLocation::Server{hosts.at(i), portAt(i)};
        location.databaseName = db.databaseName();
        location.userName = db.userName();
    } else {
        location.filePath = db.databaseName();
    }
    return location;
}

} // namespace kest
