#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace kest {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reception desk: visitor entry, gate passes, time out, search and masters."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Use this database: a SQLite file path, or a postgresql://user@host:port/name "
                       "URL. Default: db2.sqlite in the program's folder (or in the user's data "
                       "folder when the program's folder is not writable)."),
        QStringLiteral("PATH|URL"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Read and write settings in this file."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption noSplash(QStringLiteral("no-splash"),
                                      QStringLiteral("Start without the splash window."));
    const QCommandLineOption setPassword(
        QStringLiteral("set-password"),
        QStringLiteral("Read a password from standard input, set it for USER (creating the user "
                       "when needed) and exit."),
        QStringLiteral("USER"));
    QCommandLineOption benchmarkStartup(
        QStringLiteral("benchmark-startup"),
        QStringLiteral("Start without the splash window, print \"ready\" when the main window is "
                       "shown, and exit (for timing the start-up)."));
    benchmarkStartup.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, database, settings, noSplash, setPassword, benchmarkStartup});

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = Action::Error;
        result.text = parser.errorText() + QStringLiteral("\nTry 'kest --help'.\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Error;
        result.text = QStringLiteral("Unexpected argument: %1\nTry 'kest --help'.\n")
                          .arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.isSet(help)) {
        result.action = Action::ShowHelp;
        // Parsing runs before the application object exists, so the program name is ours.
        result.text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                QStringLiteral("kest"));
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
    result.noSplash = parser.isSet(noSplash) || result.benchmarkStartup;
    result.setPasswordUser = parser.value(setPassword);
    if (parser.isSet(setPassword) && result.setPasswordUser.trimmed().isEmpty()) {
        result.action = Action::Error;
        result.text = QStringLiteral("--set-password needs a user name.\n");
    }
    return result;
}

} // namespace kest
