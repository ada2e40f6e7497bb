#include "data/DeskFile.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace kest {

QString DeskFile::open(QSqlDatabase &db, const QString &connectionName, const QString &path,
                       const QStringList &createStatements)
{
    if (db.isOpen())
        return {};
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.errorString();
        file.close();
    }
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    QStringList statements{QStringLiteral("pragma journal_mode = wal"),
                           QStringLiteral("pragma synchronous = full"),
                           QStringLiteral("pragma busy_timeout = 10000")};
    statements += createStatements;
    for (const QString &statement : std::as_const(statements)) {
        if (!query.exec(statement)) {
            const QString error = query.lastError().text();
            query = QSqlQuery();
            db.close();
            return error;
        }
        query.finish();
    }
    return {};
}

void DeskFile::close(QSqlDatabase &db, const QString &connectionName)
{
    if (!db.isValid())
        return;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace kest
