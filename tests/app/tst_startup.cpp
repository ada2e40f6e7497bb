// Start-up: the command line, the database refusal, and the splash's "later of the two" rule.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SplashGate.h"
#include "app/SplashWindow.h"
#include "desk/Style.h"
#include "support/RecordingMessenger.h"

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Qt Test cases for start-up. CommandLine::parse is given argument lists directly and compared for
// action, database, splash flag and exit code, and the built program is also run as a child
// process to check what reaches its output streams. openDeskDatabase must report a bad path once
// in a critical message box and once on a text stream. The splash rule is checked first on
// SplashGate alone, then on SplashWindow, whose finished signal must fire exactly once, after both
// readiness and the end of its time, whichever comes later.
class StartupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First: it looks at what the process has loaded so far.
    void menuBarLoadsNoImagePluginsYetItsIconsDraw_data();
    void menuBarLoadsNoImagePluginsYetItsIconsDraw();
    void commandLine_data();
    void commandLine();
    void programAnswersOnTheTerminal_data();
    void programAnswersOnTheTerminal();
    void unopenableDatabaseIsReportedInBoxAndOnTerminal();
    void splashGateFinishesOnceOnTheLaterEvent_data();
    void splashGateFinishesOnceOnTheLaterEvent();
    void splashWaitsForItsTimeWhenReadyEarly();
    void splashClosesAtOnceWhenReadyLate();
};

namespace {

// Reads /proc/self/maps, the Linux list of files mapped into this process, and looks for a path
// through an imageformats directory, where Qt keeps its image format plugins. When the file cannot
// be opened, as on a system without /proc, it reports false.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

void StartupTest::menuBarLoadsNoImagePluginsYetItsIconsDraw_data()
{
    QTest::addColumn<int>("which");
    // Each row carries a QStyle::StandardPixmap cast to int for the int column; the test casts it
    // back.
    QTest::newRow("menu bar overflow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("dialog open") << int(QStyle::SP_DialogOpenButton);
}

// Qt reads a style's icon through every image format plugin; the window's menu bar asks for
// one as it is built. The desk's style reads it when it is drawn, so the first window waits
// for no plugin, and the icon is still the style's own.
void StartupTest::menuBarLoadsNoImagePluginsYetItsIconsDraw()
{
    QFETCH(int, which);
    // The desk style is set before the window is built, so the menu bar's request for its overflow
    // icon goes through it.
    applyDeskStyle(*qApp);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    const QIcon icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(which));
    // Only the first row can judge the plugins: data rows run in order, and by the later rows
    // earlier ones have already turned icons into pixmaps, which may have loaded plugins into the
    // process.
    if (QByteArray(QTest::currentDataTag()) == "menu bar overflow")
        QVERIFY(!imagePluginLoaded());
    const QImage drawn = icon.pixmap(16, 16).toImage();
    QVERIFY(!drawn.isNull());
    // A separate Fusion style is the reference; QStyleFactory::create hands ownership to the
    // caller, hence the unique_ptr. Equal images show the desk style yields Fusion's own icon
    // rather than a replacement.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage own = fusion->standardIcon(QStyle::StandardPixmap(which)).pixmap(16, 16).toImage();
    QCOMPARE(drawn, own);
    // An icon not drawn yet when the style is replaced is drawn by the style in use.
    const QIcon unread = QApplication::style()->standardIcon(QStyle::StandardPixmap(which));
    // The style is applied again after the icon was taken but before it becomes a pixmap.
    applyDeskStyle(*qApp);
    QCOMPARE(unread.pixmap(16, 16).toImage(), own);
}

void StartupTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("noSplash");
    const int run = int(CommandLine::Action::Run);
    QTest::newRow("nothing") << QStringList{} << run << QString() << false;
    QTest::newRow("database file")
        << QStringList{QStringLiteral("--database"), QStringLiteral("/tmp/x.sqlite")} << run
        << QStringLiteral("/tmp/x.sqlite") << false;
    // Options may come in any order, and --database also takes its value after an equals sign.
    QTest::newRow("database url and no splash")
        << QStringList{QStringLiteral("--no-splash"),
                       QStringLiteral("--database=postgresql://desk@db/kest")}
        << run << QStringLiteral("postgresql://desk@db/kest") << true;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")}
                          << int(CommandLine::Action::ShowHelp) << QString() << false;
    QTest::newRow("version") << QStringList{QStringLiteral("-v")}
                             << int(CommandLine::Action::ShowVersion) << QString() << false;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")}
                                    << int(CommandLine::Action::Error) << QString() << false;
    QTest::newRow("stray argument") << QStringList{QStringLiteral("db2.mdb")}
                                    << int(CommandLine::Action::Error) << QString() << false;
    QTest::newRow("database without value")
        << QStringList{QStringLiteral("--database")} << int(CommandLine::Action::Error) << QString()
        << false;
}

void StartupTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, database);
    QFETCH(bool, noSplash);
    // The program name goes first, as in argv, so the arguments after it are what a user would
    // type.
    const CommandLine parsed = CommandLine::parse(QStringList{QStringLiteral("kest")} + arguments);
    QCOMPARE(int(parsed.action), action);
    QCOMPARE(parsed.database, database);
    QCOMPARE(parsed.noSplash, noSplash);
    // Every Error maps to exit code 64 and every other action, help and version included, to 0.
    QCOMPARE(parsed.exitCode(), parsed.action == CommandLine::Action::Error ? 64 : 0);
}

void StartupTest::programAnswersOnTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("Usage: kest") << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("kest 1.1") << QString();
    QTest::newRow("bad option") << QStringList{QStringLiteral("--bogus")} << 64 << QString()
                                << QStringLiteral("Unknown option 'bogus'");
}

void StartupTest::programAnswersOnTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QProcess kest;
    // KEST_PROGRAM is a macro holding the built program's path; running it as a separate process
    // checks the real exit code and streams.
    kest.start(QStringLiteral(KEST_PROGRAM), arguments);
    QVERIFY(kest.waitForFinished(30000));
    QCOMPARE(kest.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kest.exitCode(), exitCode);
    // An empty expected text matches any output, since QString::contains of an empty string is
    // true, so such a row makes no demand on that stream.
    QVERIFY(QString::fromUtf8(kest.readAllStandardOutput()).contains(stdoutHas));
    QVERIFY(QString::fromUtf8(kest.readAllStandardError()).contains(stderrHas));
}

void StartupTest::unopenableDatabaseIsReportedInBoxAndOnTerminal()
{
    // The temporary folder exists but its missing subfolder does not, so the database file cannot
    // be made there.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/db2.sqlite"));
    RecordingMessenger messenger;
    QString terminal;
    // err writes into terminal, so what openDeskDatabase sends to the terminal can be read back.
    QTextStream err(&terminal);
    QVERIFY(!openDeskDatabase(path, messenger, err));
    QCOMPARE(messenger.shown.size(), 1);
    QCOMPARE(messenger.last().title, QStringLiteral("KEST"));
    QCOMPARE(messenger.last().icon, MessageIcon::Critical);
    QVERIFY2(messenger.lastText().contains(path), qPrintable(messenger.lastText()));
    QVERIFY(messenger.lastText().contains(QLatin1String("does not exist")));
    err.flush();
    QVERIFY(terminal.startsWith(QLatin1String("kest: ")));
    QVERIFY(terminal.contains(path));

    // A file directly in the existing folder opens; the message count still at 1 shows success
    // adds no box.
    const QString good = dir.filePath(QStringLiteral("db2.sqlite"));
    QVERIFY(openDeskDatabase(good, messenger, err));
    QCOMPARE(messenger.shown.size(), 1);
    // Drops the connection named kest that the successful open left registered.
    QSqlDatabase::removeDatabase(QStringLiteral("kest"));
}

void StartupTest::splashGateFinishesOnceOnTheLaterEvent_data()
{
    QTest::addColumn<bool>("readyFirst");
    QTest::newRow("ready before the time is up") << true;
    QTest::newRow("ready after the time is up") << false;
}

void StartupTest::splashGateFinishesOnceOnTheLaterEvent()
{
    QFETCH(bool, readyFirst);
    SplashGate gate;
    QSignalSpy finished(&gate, &SplashGate::finished);
    if (readyFirst)
        gate.ready();
    else
        gate.timeUp();
    QCOMPARE(finished.count(), 0);
    if (readyFirst)
        gate.timeUp();
    else
        gate.ready();
    QCOMPARE(finished.count(), 1);
    // Repeating either event after finishing emits nothing more: finished fires once.
    gate.ready();
    gate.timeUp();
    QCOMPARE(finished.count(), 1);
}

void StartupTest::splashWaitsForItsTimeWhenReadyEarly()
{
    // With a time of 300 the splash is marked ready before its timer runs out, so it must stay
    // shown until the timer fires.
    SplashWindow splash(300);
    QSignalSpy finished(&splash, &SplashWindow::finished);
    splash.showSplash();
    QCOMPARE(splash.objectName(), QStringLiteral("frmSplash"));
    splash.markReady();
    QCOMPARE(finished.count(), 0);
    QVERIFY(splash.isVisible());
    // wait runs the event loop for up to 5 seconds, letting the splash's timer fire.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!splash.isVisible());
}

void StartupTest::splashClosesAtOnceWhenReadyLate()
{
    SplashWindow splash(10);
    QSignalSpy finished(&splash, &SplashWindow::finished);
    splash.showSplash();
    // The QTRY_ macros keep the event loop running until the condition holds or their timeout
    // passes; once the time is up the progress bar stands at 100.
    QTRY_VERIFY(splash.gate().isTimeUp());
    QTRY_COMPARE(splash.progressBar()->value(), 100);
    QCOMPARE(finished.count(), 0);
    QVERIFY(splash.isVisible());
    // Ready after time-up finishes at once, with no event loop in between: the count is 1 and the
    // window hidden straight away.
    splash.markReady();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!splash.isVisible());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
