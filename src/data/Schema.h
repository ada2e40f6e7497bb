#pragma once

#include "data/Database.h"

#include <QCoreApplication>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kest {

// The tables of the desk database, declared once below (Schema.cpp): the statements that create
// them on SQLite and PostgreSQL and the list of tables are made from that declaration. A new
// database is created, an older one upgraded, step by step.
class Schema
{
    Q_DECLARE_TR_FUNCTIONS(Schema)
public:
    static constexpr int kCurrentVersion = 10;

    // Column types. How each is written for each backend is one table in Schema.cpp.
    enum class Type { Integer, BigInt, Text, Date, Time };
    // What a column refuses.
    enum class Rule {
        None,
        NotNull,
        NotEmpty, // neither NULL nor the empty text: a key typed by the operator
    };
    struct Column
    {
        QString name;
        Type type = Type::Text;
        Rule rule = Rule::None;
        // A column whose type a later version changed: before `typeSince` it had `earlierType`.
        // The upgrade converts every stored value (SQLite: the table is rebuilt).
        int typeSince = 1;
        Type earlierType = Type::Text;
        // The schema version that adds the column to a table made before it (ALTER TABLE ADD
        // COLUMN); a table made at or after it has the column from the start.
        int since = 1;

        Type typeAt(int version) const { return version < typeSince ? earlierType : type; }
    };
    struct Index
    {
        QString name;
        QStringList columns;
        bool unique = false;
        bool ignoreCase = false; // on lower() of the first column: texts match whatever their case
        int since = 1; // the schema version that adds it (never before its table)
        int until = 0; // the schema version that drops it again; 0: kept
        QString where = {}; // a partial index: only the rows this condition holds for
    };
    // The desk's own tables, or the program's bookkeeping beside them.
    enum class Owner { Desk, Program };
    struct Declaration
    {
        QString name;
        QList<Column> columns;
        QList<Index> indexes;
        Owner owner = Owner::Desk;
        int since = 1; // the schema version that creates it
    };

    // Every table the program creates, in the order they are created.
    static const QList<Declaration> &declarations();

    // The statements that bring a database of version `version - 1` to `version`, but for the
    // columns it adds to tables made before it (ensure() adds those that are missing).
    static QStringList stepStatements(int version, Backend backend);
    // The statements that make one table with its indexes as version `version` had them (for
    // making a database of an older version, as the tests of upgrades do).
    static QStringList tableAt(const QString &table, int version, Backend backend);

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

    // Every table of the desk (not the program's own) and its columns, in their order.
    struct Table
    {
        QString name;
        QStringList columns;
    };
    static const QList<Table> &tables();
};

} // namespace kest
