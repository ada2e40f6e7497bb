/*
 * Turns the program's arguments into one CommandLine value. The options are declared on a
 * QCommandLineParser. Parse errors, stray arguments, help and version are then decided in that
 * order, each returning at once. Otherwise every option's value is copied, and the combinations of
 * the three terminal commands and --merge are checked; the first rule that fails sets Error with
 * its message.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace kest {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Reception desk: visitor entry, gate passes, time out, search and masters."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     tr("Show the version and exit."));
    const QCommandLineOption database(
        QStringLiteral("database"),
        tr("Use this database: a SQLite file path, or a postgresql://user@host:port/name "
           "URL (several servers as host1:port,host2:port, the primary found among them). "
           "Default: db2.sqlite in the program's folder (or in the user's data "
           "folder when the program's folder is not writable)."),
        tr("PATH|URL"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      tr("Read and write settings in this file."), tr("FILE"));
    const QCommandLineOption noSplash(QStringLiteral("no-splash"),
                                      tr("Start without the splash window."));
    const QCommandLineOption setPassword(
        QStringLiteral("set-password"),
        tr("Read a password from standard input, set it for USER (creating the user "
           "when needed) and exit."),
        tr("USER"));
    const QCommandLineOption backup(
        QStringLiteral("backup"),
        tr("Copy the SQLite database into FILE while desks may keep working on it, "
           "check the copy and exit."),
        tr("FILE"));
    const QCommandLineOption importMdb(
        QStringLiteral("import-mdb"),
        tr("Import every table of the old desk's Jet database FILE (db2.mdb) into the "
           "database, print a summary and exit. A database that already holds visits is "
           "refused unless --merge is given."),
        tr("FILE"));
    const QCommandLineOption merge(
        QStringLiteral("merge"),
        tr("With --import-mdb: add the old rows to a database that already holds visits, "
           "skipping rows already present."));
    // Not const, unlike the others, because its flag is set next: the option is accepted but left
    // out of the help text.
    QCommandLineOption benchmarkStartup(
        QStringLiteral("benchmark-startup"),
        tr("Start without the splash window, print \"ready\" when the main window is "
           "shown, and exit (for timing the start-up)."));
    benchmarkStartup.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, database, settings, noSplash, setPassword, backup, importMdb,
                       merge, benchmarkStartup});

    CommandLine result;
    // A parse failure, such as an unknown option or a missing value, keeps the parser's own
    // message and adds the pointer to --help.
    if (!parser.parse(arguments)) {
        result.action = Action::Error;
        result.text = parser.errorText() + tr("\nTry 'kest --help'.\n");
        return result;
    }
    // Any positional argument is an error; only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Error;
        result.text = tr("Unexpected argument: %1\nTry 'kest --help'.\n")
                          .arg(parser.positionalArguments().constFirst());
        return result;
    }
    // Help is checked before version, so a command line with both shows the help.
    if (parser.isSet(help)) {
        result.action = Action::ShowHelp;
        // Parsing runs before the application object exists, so the program name is ours.
        result.text =
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("kest"));
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::ShowVersion;
        result.text = QStringLiteral("kest %1\n").arg(QStringLiteral(KEST_VERSION));
        return result;
    }
    result.database = parser.value(database);
    result.settingsFile = parser.value(settings);
    result.benchmarkStartup = parser.isSet(benchmarkStartup);
    // --benchmark-startup implies --no-splash even when --no-splash was not given.
    result.noSplash = parser.isSet(noSplash) || result.benchmarkStartup;
    result.setPasswordUser = parser.value(setPassword);
    result.backupFile = parser.value(backup);
    result.importMdbFile = parser.value(importMdb);
    result.merge = parser.isSet(merge);
    // How many of --set-password, --backup and --import-mdb were given, from 0 to 3.
    const int commands =
        int(parser.isSet(setPassword)) + int(parser.isSet(backup)) + int(parser.isSet(importMdb));
    // The checks run in this order and only the first match is reported. For example, "--backup ''
    // --set-password bob" fails on the empty file name, not on the pair. A name made only of
    // spaces counts as empty.
    if (parser.isSet(setPassword) && result.setPasswordUser.trimmed().isEmpty()) {
        result.action = Action::Error;
        result.text = tr("--set-password needs a user name.\n");
    } else if (parser.isSet(backup) && result.backupFile.trimmed().isEmpty()) {
        result.action = Action::Error;
        result.text = tr("--backup needs a file name.\n");
    } else if (parser.isSet(backup) && parser.isSet(setPassword)) {
        result.action = Action::Error;
        result.text = tr("--backup and --set-password cannot be used together.\n");
    } else if (parser.isSet(importMdb) && result.importMdbFile.trimmed().isEmpty()) {
        result.action = Action::Error;
        result.text = tr("--import-mdb needs a file name.\n");
    } else if (parser.isSet(importMdb) && commands > 1) {
        result.action = Action::Error;
        result.text = tr("--import-mdb cannot be used with --backup or --set-password.\n");
    } else if (result.merge && !parser.isSet(importMdb)) {
        result.action = Action::Error;
        result.text = tr("--merge is used with --import-mdb.\n");
    }
    // When no rule matched, the action stays Run, whose exitCode() is 0.
    return result;
}

} // namespace kest
