#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kest {

enum class Backend { SQLite, PostgreSQL };

// Where the desk database is: a SQLite file or a PostgreSQL server named by a URL.
struct DatabaseLocation
{
    Backend backend = Backend::SQLite;
    QString filePath; // SQLite
    QString host; // PostgreSQL: the first server named
    int port = 5432;
    // PostgreSQL: the servers named after the first, in order (a standby that may become the
    // primary). libpq tries them in turn and keeps the first that fits target_session_attrs.
    struct Server
    {
        QString host;
        int port = 5432;
    };
    QList<Server> standbys;
    QString databaseName;
    QString userName;
    QString password;
    QString options; // libpq connect options from the URL's query, e.g. sslmode=require

    // A path, or postgresql://user[:password]@host[:port][,host[:port]...]/name[?option=value&...]
    // (an IPv6 address in brackets). With several hosts and no target_session_attrs the desk
    // asks for read-write: it stores passes, which only the primary takes.
    static DatabaseLocation parse(const QString &text);
    // What to name in messages: the file, or the servers and database (never the password).
    QString displayName() const;
    // Every server named, the first one first.
    QList<Server> servers() const;
    // A warning for a URL that carries its password, which other local users can read; empty
    // when there is none.
    QString passwordWarning() const;
};

// The one connection of the process and everything needed to open it safely.
class Database
{
public:
    static const QString kConnectionName;

    // db2.sqlite in the program's folder; in the user's data folder when the program's
    // folder cannot be written to.
    static QString defaultFilePath();

    struct Opened
    {
        QSqlDatabase db;
        QString error; // empty on success: names the database and the reason otherwise
        bool ok() const { return error.isEmpty(); }
    };

    // Opens the database, creating a missing SQLite file, checks that it can be read and
    // written, and creates or upgrades the schema. A failure leaves no connection behind.
    static Opened open(const DatabaseLocation &location,
                       const QString &connectionName = kConnectionName);

    // What would keep a SQLite file from being opened or created, found without touching it;
    // empty when nothing is known to be wrong (and always for a server).
    static QString problemBeforeOpening(const DatabaseLocation &location);

    static Backend backendOf(const QSqlDatabase &db);
};

} // namespace kest
