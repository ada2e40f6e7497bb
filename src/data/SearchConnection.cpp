#include "data/SearchConnection.h"

#include "data/Database.h"
#include "data/PostgresClient.h"
#include "data/PostgresHandle.h"

#include <QSqlDriver>

namespace kest {

namespace {

std::chrono::milliseconds g_idleLimit = std::chrono::seconds(30);

// A value in a libpq connection string, quoted as Qt's PostgreSQL driver quotes it.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The connection string Qt's driver opens the desk's connection with: the same servers, the
// same user and the desk's libpq options ("a=b;c=d" as "a=b c=d").
QByteArray connectStringOf(const QSqlDatabase &db)
{
    QStringList parts;
    if (!db.hostName().isEmpty())
        parts << QStringLiteral("host=") + quoted(db.hostName());
    if (!db.databaseName().isEmpty())
        parts << QStringLiteral("dbname=") + quoted(db.databaseName());
    if (!db.userName().isEmpty())
        parts << QStringLiteral("user=") + quoted(db.userName());
    if (!db.password().isEmpty())
        parts << QStringLiteral("password=") + quoted(db.password());
    if (db.port() != -1)
        parts << QStringLiteral("port=") + quoted(QString::number(db.port()));
    if (!db.connectOptions().isEmpty())
        parts << QString(db.connectOptions()).replace(QLatin1Char(';'), QLatin1Char(' '));
    // The rows come as UTF-8, as on the desk's connection.
    parts << QStringLiteral("client_encoding=UTF8");
    return parts.join(QLatin1Char(' ')).toLocal8Bit();
}

bool run(pg_conn *conn, const char *statement)
{
    PGresult *result = PQexec(conn, statement);
    const ExecStatusType status = PQresultStatus(result);
    const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    PQclear(result);
    return done;
}

// The server's notices ("there is no transaction in progress") are nothing the desk shows.
void ignoreNotice(void *, const char *) { }

} // namespace

std::chrono::milliseconds SearchConnection::idleLimit() { return g_idleLimit; }

void SearchConnection::setIdleLimit(std::chrono::milliseconds limit) { g_idleLimit = limit; }

SearchConnection *SearchConnection::existing(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    return driver ? driver->findChild<SearchConnection *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

SearchConnection *SearchConnection::of(const QSqlDatabase &db, QSqlError &error)
{
    if (!db.isValid() || Database::backendOf(db) != Backend::PostgreSQL) {
        error = connectionLostError();
        return nullptr;
    }
    // The settings come from the desk's connection, reopened first when it is closed (a
    // connection no longer in the desk's list has no driver left to reopen).
    if (!postgresHandle(db) && restoreConnection(db) != Link::Reopened) {
        error = connectionLostError();
        return nullptr;
    }
    SearchConnection *connection = existing(db);
    if (connection && PQstatus(connection->m_conn) == CONNECTION_OK)
        return connection;
    if (!connection)
        connection = new SearchConnection(db.driver(), connectStringOf(db));
    if (connection->connectToServer())
        return connection;
    // Nothing is kept of a connection that could not be made: the next search tries afresh.
    delete connection;
    error = connectionLostError();
    return nullptr;
}

void SearchConnection::close(const QSqlDatabase &db) { delete existing(db); }

SearchConnection::SearchConnection(QSqlDriver *desk, QByteArray connectString)
    : QObject(desk)
    , m_connectString(std::move(connectString))
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &SearchConnection::endTransaction);
}

SearchConnection::~SearchConnection()
{
    // Ending the session ends its transaction and cursors on the server.
    PQfinish(m_conn);
}

bool SearchConnection::connectToServer()
{
    m_transaction = 0;
    m_cursors = 0;
    m_idle.stop();
    if (m_conn)
        PQreset(m_conn);
    else
        m_conn = PQconnectdb(m_connectString.constData());
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // Dates as the desk's connection has them (Qt's driver sets the same). A cursor is planned
    // for all its rows, as the query alone would be: the grid reads them all as it is scrolled,
    // sorted or exported, and a plan made for the first tenth (the server's default for
    // cursors) read the 50,000 rows of a search by first name in twice the query's time.
    return run(m_conn, "set datestyle to 'ISO'") && run(m_conn, "set cursor_tuple_fraction = 1");
}

bool SearchConnection::begin(QSqlError &error)
{
    if (m_transaction != 0)
        return true;
    PGresult *result = PQexec(m_conn, "begin transaction read only");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn);
        error = QSqlError(QStringLiteral("Unable to begin the search"),
                          QString::fromUtf8(message).trimmed(), QSqlError::TransactionError);
        PQclear(result);
        return false;
    }
    PQclear(result);
    m_transaction = ++m_transactions;
    m_cursors = 0;
    touched();
    return true;
}

void SearchConnection::cursorDeclared()
{
    ++m_cursors;
    touched();
}

void SearchConnection::touched() { m_idle.start(g_idleLimit); }

void SearchConnection::endCursor(quint64 transaction, const QByteArray &name)
{
    if (transaction == 0 || transaction != m_transaction)
        return; // the transaction has ended already, the cursor with it
    if (--m_cursors > 0) {
        if (run(m_conn, QByteArray("close " + name).constData()))
            return;
    }
    endTransaction();
}

void SearchConnection::endTransaction()
{
    m_idle.stop();
    if (m_transaction == 0)
        return;
    m_transaction = 0;
    m_cursors = 0;
    // A commit the server does not answer is found by the next statement.
    run(m_conn, "commit");
}

Link SearchConnection::restore()
{
    m_transaction = 0;
    m_cursors = 0;
    m_idle.stop();
    if (PQstatus(m_conn) == CONNECTION_OK) {
        // The statement's own failure left the transaction to be rolled back; an answer to
        // that also tells the server is there.
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE ? run(m_conn, "select 1")
                                                        : run(m_conn, "rollback"))
            return Link::Alive;
    }
    return connectToServer() ? Link::Reopened : Link::Down;
}

} // namespace kest
