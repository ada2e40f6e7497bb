#include "data/Database.h"

#include "data/Logging.h"
#include "data/Schema.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace kest {

const QString Database::kConnectionName = QStringLiteral("kest");

namespace {

QString decoded(const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// One host[:port] of the URL's list of servers; an IPv6 address stands in brackets.
DatabaseLocation::Server serverOf(const QString &text)
{
    DatabaseLocation::Server server;
    QString host = text;
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString after = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (after.startsWith(QLatin1Char(':')))
                port = after.mid(1);
        }
    } else if (const int colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }
    server.host = host.isEmpty() ? QStringLiteral("localhost") : decoded(host);
    bool numeric = false;
    const int number = port.toInt(&numeric);
    if (numeric && number > 0 && number < 65536)
        server.port = number;
    return server;
}

QString nameOf(const DatabaseLocation::Server &server)
{
    const QString host = server.host.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + server.host + QLatin1Char(']')
        : server.host;
    return host + QLatin1Char(':') + QString::number(server.port);
}

} // namespace

DatabaseLocation DatabaseLocation::parse(const QString &text)
{
    DatabaseLocation location;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        location.filePath = trimmed;
        return location;
    }
    // libpq's own form, which a single URL parser cannot read: several host[:port] pairs
    // separated by commas.
    location.backend = Backend::PostgreSQL;
    QString rest = trimmed.mid(trimmed.indexOf(QLatin1String("://")) + 3);
    QString query;
    if (const int fragment = rest.indexOf(QLatin1Char('#')); fragment >= 0)
        rest.truncate(fragment);
    if (const int mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString authority = rest;
    if (const int slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        location.databaseName = decoded(rest.mid(slash + 1));
    }
    if (const int at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const int colon = userInfo.indexOf(QLatin1Char(':'));
        location.userName = decoded(colon >= 0 ? userInfo.left(colon) : userInfo);
        if (colon >= 0)
            location.password = decoded(userInfo.mid(colon + 1));
    }
    const QStringList servers = authority.split(QLatin1Char(','));
    const Server first = serverOf(servers.constFirst());
    location.host = first.host;
    location.port = first.port;
    for (qsizetype i = 1; i < servers.size(); ++i)
        location.standbys << serverOf(servers.at(i));

    QStringList options;
    bool sessionAttributes = false;
    const auto items = QUrlQuery(query).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items) {
        options << item.first + QLatin1Char('=') + item.second;
        sessionAttributes =
            sessionAttributes || item.first == QLatin1String("target_session_attrs");
    }
    if (!location.standbys.isEmpty() && !sessionAttributes)
        options << QStringLiteral("target_session_attrs=read-write");
    location.options = options.join(QLatin1Char(';'));
    return location;
}

QList<DatabaseLocation::Server> DatabaseLocation::servers() const
{
    return QList<Server>{Server{host, port}} + standbys;
}

QString DatabaseLocation::displayName() const
{
    if (backend == Backend::SQLite)
        return QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath());
    QStringList names;
    for (const Server &server : servers())
        names << nameOf(server);
    return QStringLiteral("postgresql://%1%2/%3")
        .arg(userName.isEmpty() ? QString() : userName + QLatin1Char('@'),
             names.join(QLatin1Char(',')), databaseName);
}

QString DatabaseLocation::passwordWarning() const
{
    if (backend != Backend::PostgreSQL || password.isEmpty())
        return {};
    return QStringLiteral("the database URL holds a password, which other users of this computer "
                          "can read (in the list of running programs, or in the settings file). "
                          "Keep the password in ~/.pgpass or in the PGPASSWORD variable instead.");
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
    if (!QFileInfo::exists(dataDir) && QDir().mkpath(dataDir)) {
        // The folder holds visitors' personal data: its owner's alone.
        QFile::setPermissions(
            dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(dataDir).filePath(fileName);
}

Backend Database::backendOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Backend::PostgreSQL : Backend::SQLite;
}

namespace {

constexpr int kBusyWaitMs = 30000;
constexpr int kStartUpBusyWaitMs = 5000;
constexpr int kBusyRetryMs = 20;

QString checkSqliteFile(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no database file was named");
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (info.exists()) {
        if (info.isDir())
            return QStringLiteral("it is a folder, not a database file");
        if (!info.isReadable())
            return QStringLiteral("the file cannot be read (permission denied)");
        if (!info.isWritable())
            return QStringLiteral("the file cannot be written (permission denied). Give the "
                                  "desk's user write access to it, or name another file with "
                                  "--database");
        // The write-ahead log and its index live beside the file.
        if (!folder.isWritable())
            return QStringLiteral("the folder %1 cannot be written to, and kest keeps the "
                                  "database's log files beside it. Give the desk's user write "
                                  "access to the folder, or move the database to a folder "
                                  "that can be written to (--database)")
                .arg(folderName);
        return {};
    }
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(folderName);
    if (!folder.isWritable())
        return QStringLiteral("the file does not exist and the folder %1 cannot be written to. "
                              "Give the desk's user write access to the folder, or name "
                              "another file with --database")
            .arg(folderName);
    return {};
}

// Whether SQLite answered "busy" (the primary result code 5, whatever extended code it carries).
bool isBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 5;
}

struct Probe
{
    QString problem;
    // SQLite said "busy" where it does not wait for the busy timeout: while another desk that
    // closed the file last cleans up its write-ahead log, or one that opened it first recovers
    // or converts it. Such a moment passes; the probe is tried again.
    bool busy = false;
};

// Reads the file's header and schema and takes a write lock once, so that a file that is not a
// database, has a damaged schema, is read-only or is locked by another program is reported now
// and not at the first visit; and switches the file to write-ahead logging with full
// synchronous commits: a committed pass survives a power cut, readers never wait for the desk
// that writes, and a pass costs one sync of the log. Only what is cheap: the check of every
// page reads the whole file, and runs after start-up on a thread of its own (IntegrityCheck).
Probe probeSqlite(QSqlDatabase &db)
{
    QSqlQuery query(db);
    const auto failed = [&query] {
        const QSqlError error = query.lastError();
        return Probe{error.text(), isBusy(error)};
    };
    if (!query.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QSqlError error = query.lastError();
        // SQLITE_CORRUPT: the schema's pages are damaged.
        if (error.nativeErrorCode() == QLatin1String("11"))
            return {QStringLiteral("the file is damaged (%1). Restore it from a backup")
                        .arg(error.databaseText())};
        return failed();
    }
    query.finish();
    if (!query.exec(QStringLiteral("pragma journal_mode = wal")) || !query.next())
        return failed();
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return {QStringLiteral("the file cannot be switched to write-ahead logging (journal "
                               "mode %1)")
                    .arg(query.value(0).toString())};
    query.finish();
    if (!query.exec(QStringLiteral("pragma synchronous = full")))
        return failed();
    // Start-up waits less than a pass does: a file held that long is held by something else.
    if (!query.exec(QStringLiteral("pragma busy_timeout = %1").arg(kStartUpBusyWaitMs)))
        return failed();
    query.finish();
    if (!query.exec(QStringLiteral("begin immediate")))
        return failed();
    query.exec(QStringLiteral("rollback"));
    if (!query.exec(QStringLiteral("pragma busy_timeout = %1").arg(kBusyWaitMs)))
        return failed();
    return {};
}

// A new database file is made readable by its owner only before anything is written to it;
// SQLite gives its log files the same permissions.
QString createPrivateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo::exists(path) ? QString() : file.errorString(); // another desk was first
    file.close();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    return {};
}

// A database file an earlier version left readable by everyone, and its log files: made the
// owner's alone when the desk's user owns them (a file of another user is left to its owner).
// Done before the file is opened, so that SQLite gives new log files the same permissions.
// Whether any file was changed.
bool keepToOwner(const QString &path)
{
    bool changed = false;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QByteArray file = QFile::encodeName(path + QLatin1String(suffix));
        struct stat info = {};
        if (::stat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
            continue;
        if (::chmod(file.constData(), info.st_mode & S_IRWXU) == 0)
            changed = true;
    }
    return changed;
}

} // namespace

QString Database::problemBeforeOpening(const DatabaseLocation &location)
{
    if (location.backend != Backend::SQLite)
        return {};
    const QString problem = checkSqliteFile(location.filePath);
    if (problem.isEmpty())
        return {};
    return QStringLiteral("The database %1 could not be opened: %2.")
        .arg(location.displayName(), problem);
}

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
        if (!QFileInfo::exists(location.filePath)) {
            if (const QString problem = createPrivateFile(location.filePath); !problem.isEmpty())
                return fail(problem);
        } else if (keepToOwner(location.filePath)) {
            qCWarning(lcDb).noquote()
                << QStringLiteral("The database file %1 could be read by other users of this "
                                  "computer; it (and its log files) can now be read by its "
                                  "owner only.")
                       .arg(location.displayName());
        }
        result.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        result.db.setDatabaseName(location.filePath);
        // Other desks writing are waited for before the file counts as busy: a pass takes
        // milliseconds, so only a desk that holds the file far too long is reported.
        result.db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
        if (!result.db.open())
            return fail(result.db.lastError().text());
        QElapsedTimer waited;
        waited.start();
        Probe probe = probeSqlite(result.db);
        while (probe.busy && waited.elapsed() < kStartUpBusyWaitMs) {
            QThread::msleep(kBusyRetryMs);
            probe = probeSqlite(result.db);
        }
        if (!probe.problem.isEmpty())
            return fail(probe.problem);
    } else {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return fail(QStringLiteral("the PostgreSQL driver of Qt is not installed"));
        result.db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        result.db.setDatabaseName(location.databaseName);
        result.db.setUserName(location.userName);
        result.db.setPassword(location.password);
        QString options = QStringLiteral("connect_timeout=10");
        if (location.standbys.isEmpty()) {
            result.db.setHostName(location.host);
            result.db.setPort(location.port);
        } else {
            // libpq's lists: every reopening tries the servers in turn, so a desk whose
            // server dropped finds whichever of them is the primary now.
            QStringList hosts;
            QStringList ports;
            for (const DatabaseLocation::Server &server : location.servers()) {
                hosts << server.host;
                ports << QString::number(server.port);
            }
            result.db.setHostName(hosts.join(QLatin1Char(',')));
            options += QStringLiteral(";port=") + ports.join(QLatin1Char(','));
        }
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
