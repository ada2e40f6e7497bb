#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace kest {

// What the command line asks for. Parsing never exits the process; the caller prints
// `text` and returns `exitCode()` for everything but Run.
struct CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    enum class Action { Run, ShowHelp, ShowVersion, Error };

    Action action = Action::Run;
    QString text; // help, version or error text for the terminal
    QString database; // --database: a file path or a postgresql:// URL
    QString settingsFile; // --settings: another settings file
    bool noSplash = false; // --no-splash: start without the splash window
    // --benchmark-startup: start without the splash, print "ready" once the main window is
    // shown and end; the benchmark times start-up with it.
    bool benchmarkStartup = false;
    QString setPasswordUser; // --set-password USER: read a password from standard input
    QString backupFile; // --backup FILE: copy the database into FILE and exit
    QString importMdbFile; // --import-mdb FILE: import the old desk's Jet database and exit
    bool merge = false; // --merge: with --import-mdb, into a database that holds visits

    int exitCode() const { return action == Action::Error ? 64 : 0; }

    static CommandLine parse(const QStringList &arguments);
};

} // namespace kest
