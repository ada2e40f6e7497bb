#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kest {

// A SQLite file of this desk alone (its outage journal, its copy of the evacuation list): it
// holds visitors' personal data, so it is made its owner's alone before anything is written to
// it (SQLite gives its log files the same permissions) and kept so; write-ahead logging with
// full synchronous commits, so what the desk wrote survives a crash or a power cut.
namespace DeskFile {

// Opens `path` on a connection of its own named `connectionName`, creating the file when it is
// missing, then runs `createStatements` (its tables). Empty on success, the reason otherwise.
QString open(QSqlDatabase &db, const QString &connectionName, const QString &path,
             const QStringList &createStatements);

// Closes the connection and removes it.
void close(QSqlDatabase &db, const QString &connectionName);

} // namespace DeskFile

} // namespace kest
