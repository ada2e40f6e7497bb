#pragma once

#include "jet/MdbTableReader.h"

#include <QCoreApplication>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace kest {

// Moves a desk from the old program: every table of its Jet database file (db2.mdb) comes into
// the desk database, in one transaction, so a failure or a Cancel leaves the database exactly
// as it was. The report staging tables are not taken: the reports fill them anew.
//
// The old slip print stored each printed visit once more without a gate pass number. Such a row
// is folded into its numbered visit (its items and total are taken) when every value the print
// copied matches that visit; any other unnumbered row becomes a visit of its own with a new
// number after the largest, so no stored value is dropped.
//
// A database that already holds visits is refused unless merging; then rows already present
// are skipped, and a gate pass number held by another visit is a conflict whose row stays out.
// Keyed rows (employees, departments, users) and the program paths are never overwritten.
class LegacyImport
{
    Q_DECLARE_TR_FUNCTIONS(LegacyImport)
public:
    enum class Outcome {
        Done, // something was imported
        NothingImported, // every row was skipped (or the file held none)
        Refused, // the database holds visits and merging was not asked for
        Cancelled, // stopped by the caller: nothing was stored
        Unreadable, // the file is missing, damaged, or not the old desk's database
        DatabaseError, // the desk database failed: nothing was stored
    };

    struct TableCount
    {
        QString table;
        int read = 0;
        int imported = 0;
        int skipped = 0;
    };
    struct Summary
    {
        int read = 0; // rows read from the file, every imported table together
        int imported = 0; // rows stored
        int folded = 0; // unnumbered copies folded into their numbered visit
        int renumbered = 0; // visits stored under a new gate pass number
        int skipped = 0; // rows left out, each with its reason below
        QStringList skipReasons;
        QStringList renumberings; // which row got which new gate pass number
        QList<TableCount> tables;
    };
    struct Result
    {
        Outcome outcome = Outcome::Done;
        QString message; // why it was refused or failed; empty when done
        Summary summary;
        // 0 done; 1 refused, cancelled or nothing imported; 2 unreadable file or database error.
        int exitCode() const;
        // The summary (or the failure) in words, one line each, for the terminal and the dialog.
        QString text() const;
    };

    // Told how far the import is (rows stored or looked at of all rows; a total of 0 while the
    // file is still read and visits are stored as they come); returning false cancels.
    using Progress = std::function<bool(int done, int total)>;

    // `user`: who imports, named in the audit entry of the import (none from the command line).
    LegacyImport(QSqlDatabase db, MdbTableReader reader = MdbTableReader(), QString user = {});

    // The tables taken from the file, in the order they are stored.
    static const QStringList &importedTables();

    Result run(const QString &file, bool merge, const Progress &progress = {}) const;

private:
    QSqlDatabase m_db;
    MdbTableReader m_reader;
    QString m_user;
};

} // namespace kest
