#pragma once

#include "data/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

namespace kest::test {

// A fresh database with the desk's schema, opened through the program's own Database::open.
// By default a SQLite file in a temporary folder; with KEST_TEST_DB=postgresql an emptied
// database on the tests' PostgreSQL server (KEST_TEST_PG_URL), one per test process.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return m_db; }
    Backend backend() const;
    // The location Database::open was given (a file path or a URL).
    QString location() const { return m_location; }
    QString folder() const { return m_dir.path(); }

    static bool usingPostgres();

    // Runs a statement with bound values; false (and a warning naming the error) on failure.
    bool exec(const QString &sql, const QVariantList &values = {}) const;
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // Every row's columns as texts (NULL as "<null>"), for compact comparisons.
    QList<QStringList> rows(const QString &sql, const QVariantList &values = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_location;
    QString m_error;
    QSqlDatabase m_db;
};

} // namespace kest::test
