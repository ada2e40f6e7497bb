#pragma once

#include "data/Database.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>

namespace kest {

// A copy of the desk database in a file the user names, made while the desk keeps working.
// SQLite files are copied with SQLite's online backup; a PostgreSQL database is backed up by
// the server's own tools, which this class only says.
class DatabaseBackup
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseBackup)
public:
    enum class Outcome { Done, Failed, ServerTools };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString text; // what to tell the user: where the copy is, why it failed, or what to use
        bool ok() const { return outcome == Outcome::Done; }
    };

    // Copies the database at `source` into `target`, replacing an earlier copy only once the
    // new one is complete and checked. A missing source file is a failure, never a new database.
    static Result backUp(const DatabaseLocation &source, const QString &target);
    // The same for the database an open connection works on.
    static Result backUp(const QSqlDatabase &db, const QString &target);
};

} // namespace kest
