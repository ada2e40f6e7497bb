#pragma once

#include "data/Database.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>

namespace kest {

struct Session;

// What keeps a backup from being made; nothing was written.
enum class BackupRefusal {
    // Only the administrator copies the desk database.
    NotAdministrator,
    // A PostgreSQL database is backed up by the server's own tools (serverToolsAdvice).
    ServerTools,
};

// A copy of the desk database in a file the user names, made while the desk keeps working.
// SQLite files are copied with SQLite's online backup; a PostgreSQL database is backed up by
// the server's own tools, which this class only says.
class DatabaseBackup
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseBackup)
public:
    // Done: what to tell the user (where the copy is). Failed: why, in the error's text.
    using Result = DbResult<QString, BackupRefusal>;

    // Whether a backup of `db` goes into a file the user names (a SQLite database): only then
    // is a file asked for.
    static bool copiesToFile(const QSqlDatabase &db);
    // Copies the database at `source` into `target`, replacing an earlier copy only once the
    // new one is complete and checked. A missing source file is a failure, never a new database.
    static Result backUp(const DatabaseLocation &source, const QString &target);
    // "Back up database...": the database the desk works on, copied by the administrator only.
    static Result backUp(const Session &session, const QSqlDatabase &db, const QString &target);
    // What to use instead for a database kept by a server (refusal ServerTools).
    static QString serverToolsAdvice(const DatabaseLocation &source);
    // Where the database of an open connection is.
    static DatabaseLocation locationOf(const QSqlDatabase &db);
};

} // namespace kest
