#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace kest {

// What happened to a connection whose statement failed.
enum class Link {
    Alive, // the connection works: the failure was the statement's own
    Reopened, // the connection was lost and has been opened again with the same settings
    Down, // the connection was lost and the server cannot be reached now
};

// Checks a connection after a failure, outside any transaction, and reopens it when the server
// dropped it (a restart, an administrator ending the session, a network fault). A SQLite file
// has no connection to lose: it is always Alive.
Link restoreConnection(QSqlDatabase db);

// Whether a transaction of ours is open on the connection (statements in it are never retried
// one by one: the whole change is).
bool inTransaction(const QSqlDatabase &db);
void markTransaction(const QSqlDatabase &db, bool open);

// The error that tells the user what happened: a failure the driver left without text is a
// lost connection; a busy SQLite file, a damaged, full or vanished one are named as such.
QSqlError explainFailure(const QSqlDatabase &db, const QSqlError &error);

// For a SQLite file removed or moved while the desk runs: the error that says so. SQLite would
// go on writing into the removed file, and everything stored from then on would be lost.
// No error for a file still in place, or a server.
QSqlError vanishedFileError(const QSqlDatabase &db);

// Errors of our own making that callers may recognise.
QSqlError connectionLostError();
QSqlError commitUnknownError();
// The code a failed commit carries until it is known whether the connection was lost.
QString commitFailedCode();
bool isConnectionLost(const QSqlError &error);
bool isBusy(const QSqlError &error);
// The SQLite file is damaged, full or gone (explainFailure's words for it).
bool isFileFailure(const QSqlError &error);

// How far a change may be run again after its connection was lost.
enum class Rerun {
    BeforeCommit, // only when the server rolled it back (it failed before the commit)
    EvenAfterCommit, // also when the commit's outcome is unknown: running it twice is harmless
};

template<typename T>
QSqlError &errorOf(DbResult<T> &result)
{
    return result.error;
}

// Runs `change` (which begins and commits its own transaction). When it fails because the
// connection was lost, the connection is reopened and the change runs once more where `rerun`
// allows; otherwise the result carries a clear error. `change` returns a DbResult (or DbStatus).
template<typename Change>
auto withReconnect(QSqlDatabase db, Rerun rerun, Change change)
{
    auto result = change();
    QSqlError &error = errorOf(result);
    if (error.type() == QSqlError::NoError || isBusy(error))
        return result;
    const bool atCommit = error.nativeErrorCode() == commitFailedCode();
    const Link link = restoreConnection(db);
    if (link == Link::Alive)
        return result;
    if (link == Link::Down || (atCommit && rerun == Rerun::BeforeCommit)) {
        error = atCommit ? commitUnknownError() : connectionLostError();
        return result;
    }
    result = change();
    QSqlError &again = errorOf(result);
    if (again.type() == QSqlError::NoError || restoreConnection(db) == Link::Alive)
        return result;
    // The first try's commit went unanswered, or the second one's did: the server may have
    // stored the change, and the desk must not take it for one that never was.
    const bool againAtCommit = again.nativeErrorCode() == commitFailedCode();
    again = atCommit || againAtCommit ? commitUnknownError() : connectionLostError();
    return result;
}

} // namespace kest
