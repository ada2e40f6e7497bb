#pragma once

#include "data/Connection.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>
#include <chrono>

struct pg_conn;
class QSqlDriver;

namespace kest {

// A second connection to the desk's PostgreSQL database, on which the search reads its rows
// while the server runs its query. Its cursors live in a read-only transaction of their own
// (read committed), so they need no hold: the server hands over a window of rows as soon as it
// has found them, instead of running the whole query and storing its result first. The desk's
// own connection stays free for everything else: a commit there would end such a cursor.
//
// Opened with the same settings as the desk's connection when the first search needs it, and
// kept for later searches. It belongs to the desk's connection and goes with it (a database
// opened in its place, the end of the program), and logoff ends it too.
//
// The cursors open at one time share one transaction: the first begins it, and the last one to
// end commits it. A transaction that no cursor has read from for idleLimit() is committed
// as well, so a result left on screen never holds one open for long; a cursor read after
// that declares itself again (see VisitCursor).
class SearchConnection : public QObject
{
    Q_OBJECT
public:
    // The search connection of the desk connection `db`, opened now when it is not open yet.
    // Null when `db` is not a PostgreSQL connection, or when the server cannot be reached
    // (`error` then tells the connection was lost).
    static SearchConnection *of(const QSqlDatabase &db, QSqlError &error);
    // The search connection of `db` if it has one; opens nothing.
    static SearchConnection *existing(const QSqlDatabase &db);
    // Ends the search connection of `db`, its transaction with it; the next search opens a
    // new one.
    static void close(const QSqlDatabase &db);

    // How long a transaction stays open without a cursor reading from it (30 seconds).
    static std::chrono::milliseconds idleLimit();
    static void setIdleLimit(std::chrono::milliseconds limit);

    ~SearchConnection() override;

    // libpq's handle: a reopened connection keeps it.
    pg_conn *handle() const { return m_conn; }
    // The transaction the cursors are declared in, numbered from 1 on this connection; 0 while
    // none is open. A cursor whose transaction is no longer this one is gone from the server.
    quint64 transaction() const { return m_transaction; }

    // Begins the cursors' transaction unless one is open. False (and `error`) on failure.
    bool begin(QSqlError &error);
    // A cursor was declared in the current transaction.
    void cursorDeclared();
    // The cursor `name`, declared in `transaction`, has no more rows to give: it is closed, and
    // the transaction is committed when it was the last cursor open in it.
    void endCursor(quint64 transaction, const QByteArray &name);
    // A cursor read from the transaction: the idle limit counts from now.
    void touched();
    // After a statement on this connection failed: the failed transaction is ended (every
    // cursor in it goes), and the connection is checked and reopened when the server dropped
    // it. Reopened and Down as restoreConnection() tells them.
    Link restore();

private:
    SearchConnection(QSqlDriver *desk, QByteArray connectString);
    // Connects (again) with the desk's settings and sets the session as the desk's connection
    // is set; false when no server answered.
    bool connectToServer();
    void endTransaction();

    QByteArray m_connectString;
    pg_conn *m_conn = nullptr;
    quint64 m_transaction = 0;
    quint64 m_transactions = 0;
    int m_cursors = 0;
    QTimer m_idle;
};

} // namespace kest
