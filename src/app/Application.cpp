/*
 * Starts the desk from the command line. The parsed command line can print help, the version or an
 * error, or run one terminal command (setting a password, backing up, importing the old database)
 * under a QCoreApplication with no display. Otherwise it starts the graphical desk: it installs an
 * optional translation and the style, opens the database, makes sure an administrator exists, then
 * builds the MainWindow over a shared DeskContext and shows it with or without the splash. The
 * database location is always resolved the same way.
 */
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/MessageBoxMessenger.h"
#include "app/SplashWindow.h"
#include "data/Database.h"
#include "data/SearchConnection.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Settings.h"
#include "desk/Style.h"
#include "desk/Titles.h"
#include "legacy/LegacyImport.h"
#include "search/VisitRows.h"
#include "session/AdministratorPasswordDialog.h"
#include "session/AdministratorSetup.h"
#include "session/DatabaseBackup.h"
#include "session/Scramble.h"
#include "session/SetPasswordCommand.h"
#include "session/UserAccounts.h"

#include <QApplication>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

namespace kest {

// On failure the same error goes to the terminal stream after "kest: " and to the messenger as a
// critical message, so it reaches the user whether or not a terminal is watching.
bool openDeskDatabase(const QString &location, Messenger &messenger, QTextStream &err)
{
    const Database::Opened opened = Database::open(DatabaseLocation::parse(location));
    if (opened.ok())
        return true;
    err << "kest: " << opened.error << Qt::endl;
    messenger.message(opened.error, titleApp(), MessageIcon::Critical);
    return false;
}

// Success prints the result's text on standard output and returns 0. A failure prints its error
// and returns kExitDatabaseError. A result that is neither ok nor failed prints the server-tools
// advice for the parsed location and returns kExitUsage.
int runBackup(const QString &location, const QString &file)
{
    const DatabaseLocation source = DatabaseLocation::parse(location);
    const DatabaseBackup::Result result = DatabaseBackup::backUp(source, file);
    if (result.ok()) {
        QTextStream(stdout) << "kest: " << result.value << Qt::endl;
        return 0;
    }
    QTextStream(stderr) << "kest: "
                        << (result.failed() ? result.error.text()
                                            : DatabaseBackup::serverToolsAdvice(source))
                        << Qt::endl;
    return result.failed() ? kExitDatabaseError : kExitUsage;
}

int runImport(const QString &location, const QString &file, bool merge)
{
    const Database::Opened opened = Database::open(DatabaseLocation::parse(location));
    if (!opened.ok()) {
        QTextStream(stderr) << "kest: " << opened.error << Qt::endl;
        return kExitDatabaseError;
    }
    const LegacyImport::Result result = LegacyImport(opened.db).run(file, merge);
    // Done and NothingImported are summaries and go to standard output with no prefix; every other
    // outcome goes to standard error after "kest: ". The exit code comes from the result alone,
    // not from the stream used.
    const bool summary = result.outcome == LegacyImport::Outcome::Done
        || result.outcome == LegacyImport::Outcome::NothingImported;
    if (summary)
        QTextStream(stdout) << result.text() << Qt::flush;
    else
        QTextStream(stderr) << "kest: " << result.text() << Qt::flush;
    return result.exitCode();
}

int runApplication(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("kest"));
    QCoreApplication::setOrganizationName(QStringLiteral("kest"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEST_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.action != CommandLine::Action::Run) {
        QTextStream out(commandLine.action == CommandLine::Action::Error ? stderr : stdout);
        out << commandLine.text;
        return commandLine.exitCode();
    }

    // Resolves the database in this order: --database, then the settings' database, then
    // Database::defaultFilePath(). With no --database and a settings file naming none, the default
    // file is used.
    const auto deskLocation = [&commandLine](const Settings &settings) {
        QString location = commandLine.database;
        if (location.isEmpty())
            location = settings.database();
        if (location.isEmpty())
            location = Database::defaultFilePath();
        return location;
    };

    // Only prints the location's password warning, when there is one; it never stops the program.
    const auto warnOfPassword = [](const QString &location) {
        const QString warning = DatabaseLocation::parse(location).passwordWarning();
        if (!warning.isEmpty())
            QTextStream(stderr) << "kest: warning: " << warning << Qt::endl;
    };

    // Scripted set-up runs without a display.
    if (!commandLine.setPasswordUser.isEmpty()) {
        QCoreApplication app(argc, argv);
        const Settings settings =
            commandLine.settingsFile.isEmpty() ? Settings() : Settings(commandLine.settingsFile);
        warnOfPassword(deskLocation(settings));
        return SetPasswordCommand::runOnTerminal(commandLine.setPasswordUser,
                                                 deskLocation(settings), settings);
    }

    // CommandLine::parse refuses any two of --set-password, --backup and --import-mdb together, so
    // at most one of these three branches runs. The backup branch alone prints no password
    // warning.
    if (!commandLine.backupFile.isEmpty()) {
        QCoreApplication app(argc, argv);
        const Settings settings =
            commandLine.settingsFile.isEmpty() ? Settings() : Settings(commandLine.settingsFile);
        return runBackup(deskLocation(settings), commandLine.backupFile);
    }

    if (!commandLine.importMdbFile.isEmpty()) {
        QCoreApplication app(argc, argv);
        const Settings settings =
            commandLine.settingsFile.isEmpty() ? Settings() : Settings(commandLine.settingsFile);
        warnOfPassword(deskLocation(settings));
        return runImport(deskLocation(settings), commandLine.importMdbFile, commandLine.merge);
    }

    VisitRows::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(KEST_DESKTOP_ID));
    // A translation of the desk, when one is installed beside the program
    // (share/kest/translations/kest_<language>.qm); without one the desk shows its own texts.
    QTranslator translator;
    // Looks for kest_<language>.qm for the system locale and installs it only when found. The
    // translator is a local of this function, so it stays alive until app.exec() returns.
    if (translator.load(QLocale(), QStringLiteral("kest"), QStringLiteral("_"),
                        QCoreApplication::applicationDirPath()
                            + QStringLiteral("/../share/kest/translations")))
        QCoreApplication::installTranslator(&translator);
    applyDeskStyle(app);
    // Not const: the DeskContext below holds it, and the main window writes its geometry into it.
    Settings settings =
        commandLine.settingsFile.isEmpty() ? Settings() : Settings(commandLine.settingsFile);
    MessageBoxMessenger messenger;
    QTextStream err(stderr);

    warnOfPassword(deskLocation(settings));
    if (!openDeskDatabase(deskLocation(settings), messenger, err))
        return kExitDatabaseError;

    SystemClock clock;
    // The context names the connection that Database::open made and starts with an empty Session.
    // Its panel host is null here; the MainWindow constructor fills it in.
    DeskContext ctx{QSqlDatabase::database(Database::kConnectionName),
                    clock,
                    messenger,
                    settings,
                    Session{},
                    nullptr};

    // A database without users gets its administrator first; cancelling ends the program.
    UserAccounts accounts(ctx.db, scrambleKey(settings));
    const auto setup = AdministratorSetup::ensure(
        accounts, messenger, [&messenger] { return AdministratorPasswordDialog::ask(messenger); });
    // Cancelling the administrator's set-up is a normal end with code 0. Any result other than
    // Ready ends with kExitDatabaseError before the window is built.
    if (setup != AdministratorSetup::Result::Ready)
        return setup == AdministratorSetup::Result::Cancelled ? 0 : kExitDatabaseError;

    MainWindow window(ctx);
    messenger.setParent(&window);
    // The window shows with its login first; the other panels are built and prepared right
    // after, while the splash is up.
    window.showLoginAtStartUp();

    // The whole file is checked for damage in the background once the window is on screen.
    window.checkDatabaseAfterFirstPaint();

    if (commandLine.noSplash) {
        window.show();
        window.finishStartUp();
        // The other panels are built after the first paint: the window shows at once.
        QObject::connect(&window, &MainWindow::firstPainted, &window,
                         [&window, &app, &commandLine] {
                             if (commandLine.benchmarkStartup)
                                 QTextStream(stdout) << "ready" << Qt::endl;
                             // Deferred once more so preparing the panels does not delay the
                             // "ready" line. With --benchmark-startup, "panels ready" is printed
                             // and the program quits once they are built.
                             QTimer::singleShot(0, &window, [&window, &app, &commandLine] {
                                 window.prepareWorkingPanels();
                                 if (commandLine.benchmarkStartup) {
                                     QTextStream(stdout) << "panels ready" << Qt::endl;
                                     app.quit();
                                 }
                             });
                         });
        const int code = app.exec();
        SearchConnection::close(ctx.db);
        return code;
    }

    // The window is shown but takes no input until the splash has closed.
    window.setEnabled(false);
    window.show();
    SplashWindow splash;
    // The window was disabled above; finishStartUp enables it and focuses the login field when the
    // splash reports it has finished.
    QObject::connect(&splash, &SplashWindow::finished, &window, &MainWindow::finishStartUp);
    splash.showSplash();
    // Lets the splash and the window paint before the blocking panel preparation runs on this
    // thread.
    QCoreApplication::processEvents();
    window.prepareWorkingPanels();
    splash.markReady();
    const int code = app.exec();
    // The search's connection ends with the desk's: before the program's objects go.
    SearchConnection::close(ctx.db);
    return code;
}

} // namespace kest
