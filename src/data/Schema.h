#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kest {

// The tables of the desk database, created on first open and upgraded step by step.
// The same statements serve SQLite and PostgreSQL.
class Schema
{
    Q_DECLARE_TR_FUNCTIONS(Schema)
public:
    static constexpr int kCurrentVersion = 3;

    struct Outcome
    {
        int version = 0;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // Creates what is missing and records the version, all in one transaction. A database
    // written by a newer program is refused rather than changed.
    static Outcome ensure(QSqlDatabase &db);

    // The stored version, 0 for a database without one.
    static int storedVersion(const QSqlDatabase &db);

    // Every table of the desk and its columns, in their order.
    struct Table
    {
        QString name;
        QStringList columns;
    };
    static const QList<Table> &tables();
};

} // namespace kest
