#include "data/Database.h"

#include "data/Schema.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace kest {

const QString Database::kConnectionName = QStringLiteral("kest");

DatabaseLocation DatabaseLocation::parse(const QString &text)
{
    DatabaseLocation location;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        location.filePath = trimmed;
        return location;
    }
    const QUrl url(trimmed);
    location.backend = Backend::PostgreSQL;
    location.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    location.port = url.port(5432);
    location.databaseName = url.path().mid(1);
    location.userName = url.userName(QUrl::FullyDecoded);
    location.password = url.password(QUrl::FullyDecoded);
    QStringList options;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        options << item.first + QLatin1Char('=') + item.second;
    location.options = options.join(QLatin1Char(';'));
    return location;
}

QString DatabaseLocation::displayName() const
{
    if (backend == Backend::SQLite)
        return QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath());
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(userName.isEmpty() ? QString() : userName + QLatin1Char('@'), host)
        .arg(port)
        .arg(databaseName);
}

QString Database::defaultFilePath()
{
    const QString fileName = QStringLiteral("db2.sqlite");
    const QString programDir = QCoreApplication::applicationDirPath();
    const QFileInfo inProgramDir(QDir(programDir).filePath(fileName));
    // An installed program's folder is the system's (/usr/bin): no place for a desk's data,
    // even for root, who could write there and whose data a package removal would then touch.
    const bool installed =
        QFileInfo::exists(QDir(programDir).filePath(QStringLiteral(KEST_INSTALLED_MARKER)));
    if (!installed
        && (inProgramDir.exists() ? inProgramDir.isWritable() : QFileInfo(programDir).isWritable()))
        return inProgramDir.absoluteFilePath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return QDir(dataDir).filePath(fileName);
}

Backend Database::backendOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Backend::PostgreSQL : Backend::SQLite;
}

namespace {

QString checkSqliteFile(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no database file was named");
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            return QStringLiteral("it is a folder, not a database file");
        if (!info.isReadable())
            return QStringLiteral("the file cannot be read (permission denied)");
        if (!info.isWritable())
            return QStringLiteral("the file cannot be written (permission denied)");
        return {};
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("the file does not exist and the folder %1 cannot be written to")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return {};
}

// Reads from the file and takes a write lock once, so that a file that is not a database,
// is read-only or is locked by another program is reported now and not at the first visit.
QString probeSqlite(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select count(*) from sqlite_master")))
        return query.lastError().text();
    query.finish();
    if (!query.exec(QStringLiteral("begin immediate")))
        return query.lastError().text();
    query.exec(QStringLiteral("rollback"));
    return {};
}

} // namespace

Database::Opened Database::open(const DatabaseLocation &location, const QString &connectionName)
{
    Opened result;
    const auto fail = [&](const QString &reason) {
        result.error = QStringLiteral("The database %1 could not be opened: %2.")
                           .arg(location.displayName(), reason);
        result.db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return result;
    };

    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);

    if (location.backend == Backend::SQLite) {
        if (const QString problem = checkSqliteFile(location.filePath); !problem.isEmpty())
            return fail(problem);
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return fail(QStringLiteral("the SQLite driver of Qt is not installed"));
        result.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        result.db.setDatabaseName(location.filePath);
        // Another program holding the file is waited for a moment before it counts as locked.
        result.db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!result.db.open())
            return fail(result.db.lastError().text());
        if (const QString problem = probeSqlite(result.db); !problem.isEmpty())
            return fail(problem);
    } else {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return fail(QStringLiteral("the PostgreSQL driver of Qt is not installed"));
        result.db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        result.db.setHostName(location.host);
        result.db.setPort(location.port);
        result.db.setDatabaseName(location.databaseName);
        result.db.setUserName(location.userName);
        result.db.setPassword(location.password);
        QString options = QStringLiteral("connect_timeout=10");
        if (!location.options.isEmpty())
            options += QLatin1Char(';') + location.options;
        result.db.setConnectOptions(options);
        if (!result.db.open())
            return fail(result.db.lastError().text().trimmed());
    }

    const Schema::Outcome schema = Schema::ensure(result.db);
    if (!schema.ok())
        return fail(schema.error);
    return result;
}

} // namespace kest
