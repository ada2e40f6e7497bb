// Every file dialog of the program, opened the way a user opens it and shown the folder that
// holds the desk's SQLite database, leaves the desk's locks on the database in place: nothing
// but SQLite opens (and so closes) the database's files inside the desk. Without the locks,
// another program closing the file deletes the write-ahead log, and the desk's next passes are
// written into a deleted file.
#include "app/MainWindow.h"
#include "desk/FileDialogs.h"
#include "reports/ReportWindow.h"
#include "search/SearchPanel.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/GatePassWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kest;
using namespace kest::test;

namespace {

// The POSIX locks this process holds on the database's files, as /proc/locks lists them.
int locksHeldOn(const QString &database)
{
    QSet<QString> inodes;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat info
        { };
        if (::stat(QFile::encodeName(database + suffix).constData(), &info) == 0)
            inodes.insert(QStringLiteral(":%1").arg(quint64(info.st_ino)));
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QString pid = QString::number(::getpid());
    int held = 0;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the pid, then device:inode.
    const QStringList lines = QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 6 || fields.at(1) != QLatin1String("POSIX") || fields.at(4) != pid)
            continue;
        const QString device = fields.at(5);
        const qsizetype colon = device.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && inodes.contains(device.mid(colon)))
            ++held;
    }
    return held;
}

// What one visit of a dialog saw.
struct DialogVisit
{
    QString caption;
    bool listed = false; // the dialog has listed the database's folder
    int locksWhileOpen = -1;
};

// Runs `open`, which shows a file dialog and waits for it. While it is up, the dialog is taken
// to `folder` (as a user browses there), its listing is awaited and its files' icons and types
// are asked for as its views ask; then it is cancelled.
DialogVisit visitDialog(const QString &folder, const QString &database,
                        const std::function<void()> &open)
{
    DialogVisit visit;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        visit.caption = dialog->windowTitle();
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (model) {
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            dialog->setDirectory(folder);
            const QString where = QDir(folder).canonicalPath();
            const auto done = [&] {
                for (const QList<QVariant> &signal : std::as_const(loaded)) {
                    if (QDir(signal.at(0).toString()).canonicalPath() == where)
                        return true;
                }
                return false;
            };
            for (int tries = 0; tries < 100 && !done(); ++tries)
                loaded.wait(100);
            visit.listed = done();
            // The rows shown (the filter may hide the database's files) with their icons and
            // types, as the dialog's views ask for them; then whatever the listing left queued.
            const QModelIndex root = model->index(folder);
            for (int row = 0; row < model->rowCount(root); ++row) {
                model->data(model->index(row, 0, root), Qt::DecorationRole);
                model->type(model->index(row, 0, root));
            }
            QCoreApplication::processEvents();
        }
        visit.locksWhileOpen = locksHeldOn(database);
        dialog->reject();
    });
    poll.start();
    open();
    return visit;
}

enum class Route { Menu, Search, Report, Slip };

struct Desk
{
    TestDesk desk;
    MainWindow window{desk.ctx};

    QString database() const { return desk.database.location(); }
    void loggedInAsChief()
    {
        window.startUp();
        desk.ctx.session = Session{true, QStringLiteral("CHIEF")};
        window.onLoggedIn();
        window.show();
    }
    // A pass as the desk stores one, on the desk's own connection.
    bool issue(int number) const
    {
        return desk.database.exec(
            QStringLiteral("insert into visitor_information (gatepass_num, first_name, "
                           "meeting_date, timein) values (?, ?, ?, ?)"),
            {number, QStringLiteral("Asha"), QStringLiteral("2026-03-02"),
             QStringLiteral("09:15:00")});
    }
};

void clickButton(QWidget *window, const char *name)
{
    QVERIFY(window);
    auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// `kest --backup` of the desk's database: another program that opens and closes it.
bool backUpInAnotherProcess(const QString &database, const QString &target)
{
    QProcess kest;
    kest.start(QStringLiteral(KEST_PROGRAM),
               {QStringLiteral("--database"), database, QStringLiteral("--settings"),
                target + QStringLiteral(".ini"), QStringLiteral("--backup"), target});
    return kest.waitForFinished(30000) && kest.exitStatus() == QProcess::NormalExit
        && kest.exitCode() == 0;
}

QStringList passesIn(const QString &file)
{
    QStringList passes;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "select gatepass_num from visitor_information order by gatepass_num"));
            while (query.next())
                passes << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return passes;
}

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void everyDialogLeavesTheDatabaseLocked_data();
    void everyDialogLeavesTheDatabaseLocked();
    void anotherProgramAfterADialogLeavesTheDesksPassesStored();
};

void FileDialogsTest::init()
{
    if (TestDatabase::usingPostgres())
        QSKIP("the locks are those of the desk's SQLite file");
}

void FileDialogsTest::everyDialogLeavesTheDatabaseLocked_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("route"); // how a user's commands reach the dialog
    QTest::addColumn<QString>("command");
    QTest::newRow("Load Picture") << QStringLiteral("Load Picture") << int(Route::Menu)
                                  << QStringLiteral("LoadPictureOptions");
    QTest::newRow("Scanner Path") << QStringLiteral("Scanner Path") << int(Route::Menu)
                                  << QStringLiteral("ScannerPathSetting");
    QTest::newRow("Web Cam Path") << QStringLiteral("Web Cam Path") << int(Route::Menu)
                                  << QStringLiteral("WebCamPathSetting");
    QTest::newRow("Import old database")
        << QStringLiteral("Import old database") << int(Route::Menu)
        << QStringLiteral("AdminImportOldDatabase");
    QTest::newRow("Back up database") << QStringLiteral("Back up database") << int(Route::Menu)
                                      << QStringLiteral("AdminBackupDatabase");
    QTest::newRow("search's Export CSV")
        << QStringLiteral("Export CSV") << int(Route::Search) << QStringLiteral("cmdExportCsv");
    QTest::newRow("report's Save as PDF")
        << QStringLiteral("Save as PDF") << int(Route::Report) << QStringLiteral("cmdSavePdf");
    QTest::newRow("report's Export CSV")
        << QStringLiteral("Export CSV") << int(Route::Report) << QStringLiteral("cmdExportCsv");
    QTest::newRow("slip's Save as PDF") << QStringLiteral("Save Gate Pass as PDF")
                                        << int(Route::Slip) << QStringLiteral("cmdSavePdf");
}

void FileDialogsTest::everyDialogLeavesTheDatabaseLocked()
{
    QFETCH(QString, caption);
    QFETCH(int, route);
    QFETCH(QString, command);
    Desk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    d.loggedInAsChief();
    QVERIFY(d.issue(1));
    const int locksBefore = locksHeldOn(d.database());
    QVERIFY2(locksBefore > 0, "the desk holds no lock on its database to begin with");

    GatePassWindow slip(d.desk.ctx, &d.window);
    const DialogVisit visit = visitDialog(d.desk.database.folder(), d.database(), [&] {
        switch (Route(route)) {
        case Route::Menu:
            d.window.action(command)->trigger();
            break;
        case Route::Search:
            d.window.action(QStringLiteral("ToolsSearch"))->trigger();
            clickInto(d.window.findChild<QComboBox *>(QStringLiteral("txtVistFirstName")));
            typeKeys(&d.window, QStringLiteral("Asha"));
            clickButton(d.window.findChild<SearchPanel *>(), "cmdSearchInformation");
            clickButton(d.window.findChild<SearchPanel *>(), qPrintable(command));
            break;
        case Route::Report:
            d.window.action(QStringLiteral("RollCallReport"))->trigger();
            clickButton(d.window.findChild<ReportWindow *>(), qPrintable(command));
            break;
        case Route::Slip: {
            GatePassSlip pass;
            pass.gatePassNumber = 1;
            slip.showSlip(pass, std::nullopt);
            clickButton(&slip, qPrintable(command));
            break;
        }
        }
    });
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(visit.caption, caption);
    // The dialog listed the database's folder, and the desk kept its locks while it was open
    // and after.
    QVERIFY(visit.listed);
    QCOMPARE(visit.locksWhileOpen, locksBefore);
    // A read of the desk's own that is under way when the locks are counted holds one more for
    // that moment; a lock the dialog made the desk lose never comes back.
    QTRY_COMPARE(locksHeldOn(d.database()), locksBefore);
}

void FileDialogsTest::anotherProgramAfterADialogLeavesTheDesksPassesStored()
{
    Desk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    d.loggedInAsChief();
    QVERIFY(d.issue(1));
    visitDialog(d.desk.database.folder(), d.database(),
                [&] { d.window.action(QStringLiteral("LoadPictureOptions"))->trigger(); });

    // Another program opens and closes the database (a backup from cron), the desk issues the
    // next pass, and a third program sees it while the desk is still running.
    QTemporaryDir copies;
    QVERIFY(backUpInAnotherProcess(d.database(), copies.filePath(QStringLiteral("cron.sqlite"))));
    QVERIFY(QFile::exists(d.database() + QStringLiteral("-wal")));
    QVERIFY(d.issue(2));
    const QString third = copies.filePath(QStringLiteral("third.sqlite"));
    QVERIFY(backUpInAnotherProcess(d.database(), third));
    QCOMPARE(passesIn(third), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

QTEST_MAIN(FileDialogsTest)
#include "tst_filedialogs.moc"
