/*
 * Gives each test a fresh database opened through Database::open. This is either a SQLite file in
 * the object's temporary folder, or a PostgreSQL database named after the process id. The
 * PostgreSQL database is created once per process, and its public schema is dropped and recreated
 * for every TestDatabase. g_counter gives each instance its own Qt connection name, which the
 * destructor removes. exec, scalar and rows run bound statements on that connection and log the
 * driver's error when one fails.
 */
#include "support/TestDatabase.h"

#include "data/Sql.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QtGlobal>

namespace kest::test {

namespace {

// Incremented once per instance, so connections are named kest_test_1, kest_test_2 and so on, and
// no name is reused within a process.
int g_counter = 0;

// One database per test process on the server, so test programs can run side by side.
QString preparePostgresDatabase(QString &error)
{
    const QString serverUrl = qEnvironmentVariable("KEST_TEST_PG_URL");
    if (serverUrl.isEmpty()) {
        error = QStringLiteral("KEST_TEST_PG_URL is not set");
        return {};
    }
    const QString name = QStringLiteral("kest_test_%1").arg(QCoreApplication::applicationPid());
    QUrl url(serverUrl);
    // Set only after a successful create. A failed attempt is therefore tried again by the next
    // TestDatabase, while later ones skip the drop and create.
    static bool created = false;
    if (!created) {
        const QString admin = QStringLiteral("kest_test_admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), admin);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            // The admin connection logs into the URL's own database, its path minus the leading
            // slash; the port is 5432 when the URL gives none.
            db.setDatabaseName(url.path().mid(1));
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery query(db);
                // Dropped first so that a database left behind by an earlier process with the same
                // pid does not make the create fail.
                query.exec(QStringLiteral("drop database if exists %1").arg(name));
                if (!query.exec(QStringLiteral("create database %1").arg(name)))
                    error = query.lastError().text();
            }
        }
        // The inner block has ended, so no QSqlDatabase handle to the admin connection is left
        // when it is removed.
        QSqlDatabase::removeDatabase(admin);
        if (!error.isEmpty())
            return {};
        created = true;
    }
    // Same host, port and user, with only the path replaced, so the returned URL points at
    // kest_test_<pid>.
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

} // namespace

bool TestDatabase::usingPostgres()
{
    return qEnvironmentVariable("KEST_TEST_DB") == QLatin1String("postgresql");
}

TestDatabase::TestDatabase()
    : m_connection(QStringLiteral("kest_test_%1").arg(++g_counter))
{
    if (usingPostgres()) {
        m_location = preparePostgresDatabase(m_error);
        if (!m_error.isEmpty())
            return;
        // Empty the schema left by the previous test of this process.
        const DatabaseLocation where = DatabaseLocation::parse(m_location);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
            db.setHostName(where.host);
            db.setPort(where.port);
            db.setUserName(where.userName);
            db.setDatabaseName(where.databaseName);
            QSqlQuery query(db);
            if (!db.open() || !query.exec(QStringLiteral("drop schema public cascade"))
                || !query.exec(QStringLiteral("create schema public")))
                m_error = db.isOpen() ? query.lastError().text() : db.lastError().text();
        }
        QSqlDatabase::removeDatabase(m_connection);
        if (!m_error.isEmpty())
            return;
    } else {
        // m_dir is declared first and built before this body runs, so its folder exists before the
        // file is named inside it.
        m_location = m_dir.filePath(QStringLiteral("db2.sqlite"));
    }
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(m_location), m_connection);
    m_error = opened.error;
    m_db = opened.db;
}

TestDatabase::~TestDatabase()
{
    if (m_db.isValid()) {
        m_db.close();
        // The handle is dropped before removeDatabase so that the connection is no longer in use
        // when it is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

Backend TestDatabase::backend() const { return Database::backendOf(m_db); }

bool TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_db);
    if (execBound(query, sql, values))
        return true;
    qWarning().noquote() << "statement failed:" << sql << "--" << query.lastError().text();
    return false;
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_db);
    // A statement that runs but returns no rows also gives an invalid QVariant, without a warning,
    // since there is no error to name.
    if (!execBound(query, sql, values) || !query.next()) {
        if (query.lastError().isValid())
            qWarning().noquote() << "statement failed:" << sql << "--" << query.lastError().text();
        return {};
    }
    return query.value(0);
}

QList<QStringList> TestDatabase::rows(const QString &sql, const QVariantList &values) const
{
    QList<QStringList> all;
    QSqlQuery query(m_db);
    if (!execBound(query, sql, values)) {
        qWarning().noquote() << "statement failed:" << sql << "--" << query.lastError().text();
        return all;
    }
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
        all << row;
    }
    return all;
}

} // namespace kest::test
