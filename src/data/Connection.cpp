/*
 * Turns driver failures into errors the desk can act on. Errors created here carry codes that
 * begin with "kest-" in nativeErrorCode, so they can be told apart from the drivers' numeric
 * codes. restoreConnection checks a PostgreSQL connection and reopens it. The transaction flag
 * lives as a property on the driver object, which every copy of the same connection handle shares.
 */
#include "data/Connection.h"

#include "data/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

namespace kest {

namespace {

const char *const kTransactionProperty = "kestTransaction";

// Error codes of our own, beside the drivers' numeric ones.
const QString kLostCode = QStringLiteral("kest-connection-lost");
const QString kCommitCode = QStringLiteral("kest-commit-unknown");
const QString kCommitFailedCode = QStringLiteral("kest-commit-failed");
const QString kBusyCode = QStringLiteral("kest-busy");
const QString kFileCode = QStringLiteral("kest-file");

// SQLite's primary result codes (the low byte of an extended code).
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADatabase = 26,
};

QSqlError fileError(const QSqlDatabase &db, const QString &what)
{
    return QSqlError(QString(),
                     QStringLiteral("The database file %1 %2")
                         .arg(QDir::toNativeSeparators(db.databaseName()), what),
                     QSqlError::ConnectionError, kFileCode);
}

} // namespace

QSqlError connectionLostError()
{
    return QSqlError(QString(), QStringLiteral("The connection to the database was lost."),
                     QSqlError::ConnectionError, kLostCode);
}

QSqlError commitUnknownError()
{
    return QSqlError(QString(),
                     QStringLiteral("The connection to the database was lost while the change "
                                    "was being stored; it may not have been stored."),
                     QSqlError::TransactionError, kCommitCode);
}

QString commitFailedCode() { return kCommitFailedCode; }

bool isConnectionLost(const QSqlError &error)
{
    // A commit whose outcome is unknown counts as a lost connection too.
    return error.nativeErrorCode() == kLostCode || error.nativeErrorCode() == kCommitCode;
}

bool isBusy(const QSqlError &error) { return error.nativeErrorCode() == kBusyCode; }

bool isFileFailure(const QSqlError &error) { return error.nativeErrorCode() == kFileCode; }

bool inTransaction(const QSqlDatabase &db)
{
    // A handle without a driver is never in a transaction.
    return db.driver() && db.driver()->property(kTransactionProperty).toBool();
}

void markTransaction(const QSqlDatabase &db, bool open)
{
    if (db.driver())
        db.driver()->setProperty(kTransactionProperty, open);
}

Link restoreConnection(QSqlDatabase db)
{
    // Invalid handles and SQLite files report Alive without being checked.
    if (!db.isValid() || Database::backendOf(db) != Backend::PostgreSQL)
        return Link::Alive;
    if (db.isOpen()) {
        QSqlQuery probe(db);
        // The probe must both run and return a row. Otherwise the connection is closed before it
        // is reopened.
        if (probe.exec(QStringLiteral("select 1")) && probe.next())
            return Link::Alive;
        db.close();
    }
    // After a reopen no transaction of ours can be open, so the flag is cleared even when
    // reopening fails.
    markTransaction(db, false);
    return db.open() ? Link::Reopened : Link::Down;
}

QSqlError vanishedFileError(const QSqlDatabase &db)
{
    // The result is an empty error, for which isValid() is false, unless a SQLite file no longer
    // exists.
    if (!db.isValid() || Database::backendOf(db) != Backend::SQLite
        || QFileInfo::exists(db.databaseName()))
        return {};
    return fileError(db,
                     QStringLiteral("was removed or moved while kest was running. Put it "
                                    "back (or restore it from a backup) and start kest "
                                    "again."));
}

QSqlError explainFailure(const QSqlDatabase &db, const QSqlError &error)
{
    // The commit-failed code is examined again, so a failed commit that carries no text becomes a
    // lost connection.
    if (error.nativeErrorCode().startsWith(QLatin1String("kest-"))
        && error.nativeErrorCode() != kCommitFailedCode)
        return error;
    // The PostgreSQL driver fails without a word once the server has dropped the connection.
    if (error.type() == QSqlError::NoError || error.text().trimmed().isEmpty())
        return connectionLostError();
    if (!db.isValid() || Database::backendOf(db) != Backend::SQLite)
        return error;
    bool numeric = false;
    // Only the primary code counts: the extended code 261 gives 261 & 0xff = 5, which is busy. A
    // code that is not a number is returned unchanged.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return error;
    const QSqlError vanished = vanishedFileError(db);
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        return QSqlError(QString(),
                         QStringLiteral("Another desk is using the database; try again."),
                         QSqlError::TransactionError, kBusyCode);
    case SqliteReadOnly:
    case SqliteIoError:
    case SqliteCantOpen:
        // These codes become the vanished-file error only when the file is really gone.
        return vanished.isValid() ? vanished : error;
    case SqliteCorrupt:
    case SqliteNotADatabase:
        return fileError(
            db,
            QStringLiteral("is damaged (%1). Restore it from a backup.").arg(error.databaseText()));
    case SqliteFull:
        return fileError(db,
                         QStringLiteral("cannot grow: the disk is full. Nothing was stored; "
                                        "free some space and try again."));
    default:
        return error;
    }
}

} // namespace kest
