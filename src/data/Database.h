#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kest {

enum class Backend { SQLite, PostgreSQL };

// Where the desk database is: a SQLite file or a PostgreSQL server named by a URL.
struct DatabaseLocation
{
    Backend backend = Backend::SQLite;
    QString filePath; // SQLite
    QString host; // PostgreSQL
    int port = 5432;
    QString databaseName;
    QString userName;
    QString password;
    QString options; // libpq connect options from the URL's query, e.g. sslmode=require

    // A path, or postgresql://user[:password]@host[:port]/name[?option=value&...].
    static DatabaseLocation parse(const QString &text);
    // What to name in messages: the file, or the server and database (never the password).
    QString displayName() const;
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
