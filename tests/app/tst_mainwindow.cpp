// The main window: start-up state, the menus and their states, one panel at a time, help.
#include "app/HelpWindow.h"
#include "app/MainWindow.h"
#include "desk/PanelHost.h"
#include "search/SearchPanel.h"
#include "session/LoginPanel.h"
#include "support/TestDesk.h"

#include "data/Database.h"
#include "data/IntegrityCheck.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Qt Test runs each private slot as one test; a slot ending in _data fills a table of rows, and
// the slot of the same name without the suffix runs once per row, reading that row's columns with
// QFETCH.
class MainWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menusCarryTheirCaptions_data();
    void menusCarryTheirCaptions();
    void whatEachSessionCanReach_data();
    void whatEachSessionCanReach();
    void onlyLoginHelpAndExitBeforeLogin();
    void startUpFillsFieldsAndLists();
    void nextGatePassNumber_data();
    void nextGatePassNumber();
    void finishingStartUpEnablesWindowAndFocusesUserName();
    void loggingInShowsTheVisitorEntry();
    void onePanelAtATime();
    void logoffLocksMenusAndHidesPanels();
    void undecidedInvitationsCloseAtLogoff();
    void helpShowsBundledTextOrReportsMissingFile();
    void backupIsTheAdministratorsAndSaysWhereItWent();
    void databaseIsCheckedOnceTheWindowIsPainted_data();
    void databaseIsCheckedOnceTheWindowIsPainted();
    void endOfDayFailureIsShownOnceUntilItWorksAgain();
    void windowRemembersItsSizeAndPosition();
    void windowOpensInsideTheScreen();
    void datesKeepTheirFormatsInEveryLocale_data();
    void datesKeepTheirFormatsInEveryLocale();
};

namespace {

// Members are constructed in declaration order, so the TestDesk exists before the window is built
// from its ctx; swapping the two would hand the window a context that is not yet constructed.
struct Desk
{
    TestDesk desk;
    MainWindow window{desk.ctx};
};

// Looks only at the menu bar's own actions, not at the commands inside the menus, and keeps them
// in menu-bar order. QCOMPARE on the result is order-sensitive, so comparing against LoginMenu,
// HelpMenu, ExitMenu also checks that order.
QStringList usableTopLevelCommands(MainWindow &window)
{
    QStringList usable;
    const auto actions = window.menuBar()->actions();
    for (QAction *action : actions) {
        if (action->isEnabled() && !action->isSeparator())
            usable << action->objectName();
    }
    return usable;
}

// The commands a user can choose, with the mouse or the keys: every enabled command on the
// menu bar whose menus are all enabled too. `all` gets every command, reachable or not.
void reachableCommands(const QList<QAction *> &actions, bool menusOpen, QStringList &all,
                       QStringList &reachable)
{
    // Separators have no command behind them, so they are skipped before anything is recorded.
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        // A submenu's own action is not recorded; its children are walked with menusOpen narrowed
        // by this action and its menu both being enabled. Once menusOpen is false it stays false
        // at every deeper level, so an enabled command under a disabled menu goes into all but
        // never into reachable.
        if (QMenu *menu = action->menu()) {
            reachableCommands(menu->actions(),
                              menusOpen && action->isEnabled() && menu->isEnabled(), all,
                              reachable);
            // Without this continue, the submenu's action would also be counted as a command of
            // its own.
            continue;
        }
        all << action->objectName();
        if (menusOpen && action->isEnabled())
            reachable << action->objectName();
    }
}

// isHidden reports only the panel's own hide flag, while isVisible also needs every ancestor to be
// shown. That lets this count panels in tests that never show the main window.
QList<QWidget *> visiblePanels(const MainWindow &window)
{
    QList<QWidget *> visible;
    const auto panels = window.host()->panels();
    for (QWidget *panel : panels) {
        if (!panel->isHidden())
            visible << panel;
    }
    return visible;
}

} // namespace

// Captions are compared exactly, so the & mnemonic markers and the trailing spaces (as in "&Tools
// " or "Scanner Path ") are part of what each row expects.
void MainWindowTest::menusCarryTheirCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char *, const char *>> menus = {
        {"LoginMenu", "&Login"},
        {"SettingMenu", "&Setting"},
        {"ScannerPathSetting", "Scanner Path "},
        {"WebCamPathSetting", "Web Cam Path"},
        {"MailAccountSetting", "&Mail Account..."},
        {"OptionsMenu", "&Options"},
        {"SendMailOptions", "&Send Mail"},
        {"SnapOptions", "&Snap &Photo"},
        {"LoadPictureOptions", "&Load Picture"},
        {"ScanCardOptions", "&Scan &Card"},
        {"UpdateOptions", "&Update Visitor Record"},
        {"ToolsMenu", "&Tools "},
        {"ToolsVist", "&Visitor Entry "},
        {"ToolsSearch", "&Search Information"},
        {"VisitorInfo", "Visitor Information Entry"},
        {"ToolsTimeout", "&Time Out"},
        {"ToolsExpectedVisitors", "&Expected Visitors..."},
        {"ToolsReadInvitations", "&Read Invitations"},
        {"ToolsUndecidedInvitations", "&Undecided Invitations..."},
        {"AdminMenu", "&Admin"},
        {"AdminCreateUser", "&Create User"},
        {"AdminDelModUser", "&Delete and Modify User"},
        {"ToolsEmployeeMasterEntry", "&Employee Master"},
        {"ToolsDepartmentMasterEntry", "&Department Master "},
        {"AdminBackupDatabase", "Back up database..."},
        {"AdminImportOldDatabase", "Import old database..."},
        {"AdminAuditTrail", "Audit &Trail..."},
        {"AdminWatchList", "&Watch List..."},
        {"AdminRetention", "Retention..."},
        {"AdminAnonymiseOldVisits", "Anonymise old visits..."},
        {"AdminProvisionalPasses", "Provisional passes..."},
        {"AdminInvitations", "&Invitations..."},
        {"ReportMenu", "&Report"},
        {"VisitorReportMenu", "&Visitor "},
        {"EmployeeReportMenu", "&Employee "},
        {"GatePassReport", "&GatePass"},
        {"EquipmentReport", "E&quipment"},
        {"LogoffMenu", "&Logoff"},
        {"HelpMenu", "&Help"},
        {"ExitMenu", "&Exit"},
    };
    // The object name doubles as the row tag, so a failing row reports which action it was about.
    for (const auto &[name, caption] : menus)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption);
}

// Each row builds its own Desk and never calls startUp, so the captions are checked exactly as the
// window sets them when it is constructed.
void MainWindowTest::menusCarryTheirCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    Desk d;
    QAction *action = d.window.findChild<QAction *>(name);
    // Stops the row, naming the action, before a missing action could be dereferenced.
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
}

// Each row fills exactly one of only and allBut: only lists the reachable commands directly,
// allBut lists the few taken out of the full set.
void MainWindowTest::whatEachSessionCanReach_data()
{
    QTest::addColumn<QString>("user"); // empty: nobody has logged in
    QTest::addColumn<QStringList>("only"); // the commands reachable, when they are few
    QTest::addColumn<QStringList>("allBut"); // the commands out of reach, when they are few
    const QStringList loggedOut = {QStringLiteral("LoginMenu"), QStringLiteral("HelpMenu"),
                                   QStringLiteral("ExitMenu")};
    // Before login, the three commands that an unopened session offers are the whole reachable
    // set.
    QTest::newRow("before login") << QString() << loggedOut << QStringList{};
    // The desk user reaches every command except LoginMenu and the eleven listed administrator
    // commands.
    QTest::newRow("desk user") << QStringLiteral("DESK") << QStringList{}
                               << QStringList{QStringLiteral("LoginMenu"),
                                              QStringLiteral("AdminCreateUser"),
                                              QStringLiteral("AdminDelModUser"),
                                              QStringLiteral("AdminBackupDatabase"),
                                              QStringLiteral("AdminImportOldDatabase"),
                                              QStringLiteral("AdminAuditTrail"),
                                              QStringLiteral("AdminWatchList"),
                                              QStringLiteral("AdminRetention"),
                                              QStringLiteral("AdminAnonymiseOldVisits"),
                                              QStringLiteral("AdminProvisionalPasses"),
                                              QStringLiteral("AdminInvitations")};
    // The administrator reaches every command but LoginMenu, which stays out of reach while a
    // session is open.
    QTest::newRow("administrator")
        << QStringLiteral("CHIEF") << QStringList{} << QStringList{QStringLiteral("LoginMenu")};
}

void MainWindowTest::whatEachSessionCanReach()
{
    QFETCH(QString, user);
    QFETCH(QStringList, only);
    QFETCH(QStringList, allBut);
    Desk d;
    // Stops with the database's own error text if the test database could not be opened, instead
    // of failing later on the menus.
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    d.window.startUp();
    // An empty user leaves the window in the state startUp put it in. Otherwise the session is set
    // on the shared context first, and onLoggedIn runs after it, so the menus follow that user.
    if (!user.isEmpty()) {
        d.desk.ctx.session = Session{true, user};
        d.window.onLoggedIn();
    }
    QStringList all;
    QStringList reachable;
    reachableCommands(d.window.menuBar()->actions(), true, all, reachable);
    // Builds the expected set as every command minus allBut. removeAll must remove exactly one
    // entry per name, so a misspelled or duplicated object name fails the row and names it. For
    // the desk user, 11 names are taken out of all.
    if (only.isEmpty()) {
        only = all;
        for (const QString &name : std::as_const(allBut))
            QVERIFY2(only.removeAll(name) == 1, qPrintable(name));
    }
    // Both lists are sorted because reachable comes in menu order while the expected lists are
    // written in any order.
    only.sort();
    reachable.sort();
    QCOMPARE(reachable, only);
}

// Besides the top-level commands, exactly the login panel is visible and no message has been shown
// after startUp alone.
void MainWindowTest::onlyLoginHelpAndExitBeforeLogin()
{
    Desk d;
    d.window.startUp();
    QCOMPARE(usableTopLevelCommands(d.window),
             (QStringList{QStringLiteral("LoginMenu"), QStringLiteral("HelpMenu"),
                          QStringLiteral("ExitMenu")}));
    QCOMPARE(visiblePanels(d.window), QList<QWidget *>{d.window.loginPanel()});
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

// The departments and the user are inserted before startUp, because startUp is what fills the two
// combo boxes from the tables.
void MainWindowTest::startUpFillsFieldsAndLists()
{
    Desk d;
    const QString dept =
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)");
    KEST_VERIFY_SQL(d.desk.database, dept, {QStringLiteral("FIN"), QStringLiteral("Finance")});
    KEST_VERIFY_SQL(d.desk.database, dept,
                    {QStringLiteral("ADM"), QStringLiteral("Administration")});
    KEST_VERIFY_SQL(d.desk.database, QStringLiteral("insert into login (user_name) values (?)"),
                    {QStringLiteral("CHIEF")});
    // With the clock at 2 March 2026, 14:05:09, both time fields read 14:05:09, the meeting date
    // is day/month/year (02/03/2026), and the exit date is month-day-year (03-02-2026).
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9)));
    d.window.startUp();

    // Dereferences the findChild result directly, so a field renamed in the window makes this test
    // crash rather than fail.
    const auto text = [&](const char *name) {
        return d.window.findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    };
    QCOMPARE(text("txtTimeIn"), QStringLiteral("14:05:09"));
    QCOMPARE(text("txttimeout"), QStringLiteral("14:05:09"));
    QCOMPARE(text("txtMeetingDate"), QStringLiteral("02/03/2026"));
    QCOMPARE(text("txtExitDate"), QStringLiteral("03-02-2026"));

    auto *departments = d.window.findChild<QComboBox *>(QStringLiteral("cmbDept_code"));
    QStringList codes;
    for (int i = 0; i < departments->count(); ++i)
        codes << departments->itemText(i);
    // Sorted so that only the set of codes is checked, not the order the combo box lists them in.
    codes.sort();
    QCOMPARE(codes, (QStringList{QStringLiteral("ADM"), QStringLiteral("FIN")}));
    auto *users = d.window.findChild<QComboBox *>(QStringLiteral("cmbUserId"));
    QCOMPARE(users->count(), 1);
    QCOMPARE(users->itemText(0), QStringLiteral("CHIEF"));
}

// The label shows the largest stored gate pass number plus one, and 1 when there is none. In the
// third row, the null row is skipped and 2 is the largest, so the label reads 3.
void MainWindowTest::nextGatePassNumber_data()
{
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<QString>("label");
    QTest::newRow("no visit yet") << QVariantList{} << QStringLiteral("1");
    QTest::newRow("largest plus one") << QVariantList{3, 7, 5} << QStringLiteral("8");
    QTest::newRow("a row without number is not counted")
        << QVariantList{QVariant(), 2} << QStringLiteral("3");
}

void MainWindowTest::nextGatePassNumber()
{
    QFETCH(QVariantList, stored);
    QFETCH(QString, label);
    Desk d;
    // Each value goes into its own row; QVariant() binds a null gatepass_num.
    for (const QVariant &number : stored)
        KEST_VERIFY_SQL(d.desk.database,
                        QStringLiteral("insert into visitor_information (gatepass_num) values (?)"),
                        {number});
    d.window.startUp();
    QCOMPARE(d.window.findChild<QLabel *>(QStringLiteral("lblGatePassNum"))->text(), label);
}

// The window is disabled and shown before finishStartUp, so the test covers both re-enabling a
// visible window and moving the focus into it.
void MainWindowTest::finishingStartUpEnablesWindowAndFocusesUserName()
{
    Desk d;
    d.window.startUp();
    d.window.setEnabled(false);
    d.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.window));
    d.window.finishStartUp();
    QVERIFY(d.window.isEnabled());
    // Enabling the window again must not unlock the menus locked before the splash closed.
    QCOMPARE(usableTopLevelCommands(d.window),
             (QStringList{QStringLiteral("LoginMenu"), QStringLiteral("HelpMenu"),
                          QStringLiteral("ExitMenu")}));
    // QTRY_COMPARE polls, because focus reaches the user-name field through the event loop, not at
    // once.
    QTRY_COMPARE(QApplication::focusWidget(), d.window.loginPanel()->userIdField());
}

// After a desk user logs in, the panel named frmVistManagementSys is the only one visible, and the
// login panel is hidden.
void MainWindowTest::loggingInShowsTheVisitorEntry()
{
    Desk d;
    d.window.startUp();
    d.desk.ctx.session = Session{true, QStringLiteral("DESK")};
    d.window.onLoggedIn();
    QCOMPARE(
        visiblePanels(d.window),
        QList<QWidget *>{d.window.findChild<QWidget *>(QStringLiteral("frmVistManagementSys"))});
}

// The administrator is logged in so the admin commands can be triggered, and the window is shown
// so frmLogo's isVisible can be true. ToolsEmployeeMasterEntry appears twice, so reopening a panel
// that was shown before is checked as well.
void MainWindowTest::onePanelAtATime()
{
    Desk d;
    d.window.startUp();
    d.desk.ctx.session = Session{true, QStringLiteral("CHIEF")};
    d.window.onLoggedIn();
    d.window.show();
    const QList<std::pair<const char *, const char *>> steps = {
        {"ToolsTimeout", "frmTimeOut"},
        {"ToolsSearch", "frmSearchInfo"},
        // Starting the scanner or the camera shows the visitor entry (no path stored: nothing
        // is started and nothing said).
        {"ScanCardOptions", "frmVistManagementSys"},
        {"AdminCreateUser", "frmUserCreation"},
        {"SnapOptions", "frmVistManagementSys"},
        {"AdminDelModUser", "frmModifyUserInfo"},
        {"ToolsEmployeeMasterEntry", "frmEmployeeInformation"},
        {"ToolsDepartmentMasterEntry", "frmDepartment"},
        {"VisitorReportMenu", "FrmVisitorWiseReport"},
        {"EmployeeReportMenu", "frmEmployeeReport"},
        {"GatePassReport", "frmGatepassReport"},
        {"EquipmentReport", "Frame1"},
        {"ToolsEmployeeMasterEntry", "frmEmployeeInformation"},
        {"ToolsVist", "frmVistManagementSys"},
        {"LogoffMenu", nullptr},
        {"LoginMenu", "frmLogin"},
    };
    // Each step triggers the command and expects exactly one visible panel, with the given object
    // name.
    for (const auto &[menu, panel] : steps) {
        d.window.action(QString::fromLatin1(menu))->trigger();
        const QList<QWidget *> visible = visiblePanels(d.window);
        // A null panel marks a step after which no panel is visible at all, here just after
        // logoff.
        if (!panel) {
            QVERIFY(visible.isEmpty());
            continue;
        }
        QCOMPARE(visible.size(), 1);
        QCOMPARE(visible.constFirst()->objectName(), QString::fromLatin1(panel));
        // The logo stays visible next to every panel. Because the visible count is one, the logo
        // is not among the host's panels.
        QVERIFY(d.window.findChild<QWidget *>(QStringLiteral("frmLogo"))->isVisible());
    }
    // None of the steps, including the scanner and camera starts without a stored path, shows a
    // message.
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

// SendMailOptions sits inside a menu, which usableTopLevelCommands cannot see, so it is checked on
// its own before and after logoff.
void MainWindowTest::logoffLocksMenusAndHidesPanels()
{
    Desk d;
    d.window.startUp();
    d.desk.ctx.session = Session{true, QStringLiteral("CHIEF")};
    d.window.onLoggedIn();
    QVERIFY(d.window.action(QStringLiteral("SendMailOptions"))->isEnabled());
    d.window.action(QStringLiteral("LogoffMenu"))->trigger();
    QVERIFY(visiblePanels(d.window).isEmpty());
    QVERIFY(!d.window.action(QStringLiteral("SendMailOptions"))->isEnabled());
    QCOMPARE(usableTopLevelCommands(d.window),
             (QStringList{QStringLiteral("LoginMenu"), QStringLiteral("HelpMenu"),
                          QStringLiteral("ExitMenu")}));
    // Logoff also clears the session on the shared context, not only the menus and panels.
    QVERIFY(!d.desk.ctx.session.loggedIn);
}

void MainWindowTest::undecidedInvitationsCloseAtLogoff()
{
    Desk d;
    d.window.startUp();
    d.desk.ctx.session = Session{true, QStringLiteral("DESK")};
    d.window.onLoggedIn();
    // No mail account is set: the window opens and says the mailbox was not read.
    d.window.action(QStringLiteral("ToolsUndecidedInvitations"))->trigger();
    // Found as a child of the main window, so the undecided-invitations window is owned by it.
    auto *undecided = d.window.findChild<QWidget *>(QStringLiteral("frmUndecidedInvitations"));
    QVERIFY(undecided);
    QVERIFY(undecided->isVisible());
    QCOMPARE(d.desk.messenger.lastText(), QStringLiteral("Please Check Your Connection!"));
    // Deciding on invitations needs someone logged in.
    d.window.action(QStringLiteral("LogoffMenu"))->trigger();
    QVERIFY(!undecided->isVisible());
}

// showHelp returns the window it opened, or null. The bundled text contains "gate pass", and the
// first call shows no message, which the count of one further down relies on.
void MainWindowTest::helpShowsBundledTextOrReportsMissingFile()
{
    Desk d;
    HelpWindow *help = HelpWindow::showHelp(&d.window, d.desk.settings, d.desk.messenger);
    QVERIFY(help);
    QVERIFY(help->browser()->toPlainText().contains(QLatin1String("gate pass")));
    help->close();

    // The help file is pointed at a name that does not exist in the settings folder; the single
    // message must name that file.
    d.desk.settings.setHelpFile(d.desk.settingsDir.filePath(QStringLiteral("missing.html")));
    QVERIFY(!HelpWindow::showHelp(&d.window, d.desk.settings, d.desk.messenger));
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(d.desk.messenger.lastText().contains(QLatin1String("missing.html")));
}

void MainWindowTest::databaseIsCheckedOnceTheWindowIsPainted_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("a sound file") << false;
    QTest::newRow("a file with damaged pages") << true;
}

// The database is built in its own file under the desk's folder, so damaging it leaves the desk's
// own database untouched.
void MainWindowTest::databaseIsCheckedOnceTheWindowIsPainted()
{
    QFETCH(bool, damaged);
    // Skipped on PostgreSQL, where there is no local file to damage.
    if (TestDatabase::usingPostgres())
        QSKIP("the server keeps its own pages");
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    const QString path = desk.database.folder() + QStringLiteral("/checked.sqlite");
    const QString name = QStringLiteral("checked");
    {
        const Database::Opened made = Database::open(DatabaseLocation::parse(path), name);
        QVERIFY2(made.ok(), qPrintable(made.error));
        QSqlQuery query(made.db);
        QVERIFY(query.exec(QStringLiteral("begin")));
        // 600 rows with long addresses, inside one begin/commit, give the table enough bytes to
        // reach the region overwritten below.
        for (int n = 1; n <= 600; ++n) {
            query.prepare(QStringLiteral("insert into visitor_information (gatepass_num, "
                                         "first_name, address) values (?, ?, ?)"));
            query.addBindValue(n);
            query.addBindValue(QStringLiteral("Visitor %1").arg(n));
            query.addBindValue(
                QStringLiteral("A long enough address to fill pages, number %1").arg(n));
            QVERIFY(query.exec());
        }
        QVERIFY(query.exec(QStringLiteral("commit")));
    }
    // Called after the inner block, once made and query are destroyed, so no handle still uses the
    // "checked" connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    if (damaged) {
        // Pages of the visits' table: the desk opens the file and works until the check finds
        // them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites 3 × 4096 = 12288 bytes starting at offset 5 × 4096 = 20480 with one fixed
        // byte, ending at offset 32768.
        file.seek(5 * 4096);
        file.write(QByteArray(3 * 4096, '\x5a'));
    }
    // The guard is declared before opened, so opened is destroyed first and the connection is
    // removed on every exit, including a failed QVERIFY.
    const auto closing = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    const Database::Opened opened = Database::open(DatabaseLocation::parse(path), name);
    QVERIFY2(opened.ok(), qPrintable(opened.error));
    desk.ctx.db = opened.db;
    {
        MainWindow window(desk.ctx);
        // The spy is attached before show so the first paint's signal cannot be missed.
        QSignalSpy painted(&window, &MainWindow::firstPainted);
        window.checkDatabaseAfterFirstPaint();
        window.showLoginAtStartUp();
        // After checkDatabaseAfterFirstPaint, no check object exists until the window has painted;
        // it appears only after firstPainted.
        QVERIFY(!window.databaseCheck()); // nothing is checked before the window shows
        window.show();
        QVERIFY(painted.wait(10000));
        QVERIFY(window.databaseCheck());
        QSignalSpy checked(window.databaseCheck(), &IntegrityCheck::finished);
        QVERIFY(checked.wait(30000));
        if (damaged) {
            QCOMPARE(desk.messenger.shown.size(), 1);
            QCOMPARE(desk.messenger.last().icon, MessageIcon::Critical);
            QVERIFY2(desk.messenger.lastText().contains(QLatin1String("is damaged"))
                         && desk.messenger.lastText().contains(
                             QLatin1String("Restore it from a backup")),
                     qPrintable(desk.messenger.lastText()));
            // A damaged file gives one critical message saying it is damaged and should be
            // restored from a backup, and no last-clean time is recorded. A sound file records the
            // test clock's now.
            QVERIFY(!IntegrityCheck::lastClean(opened.db).isValid());
        } else {
            QVERIFY(desk.messenger.shown.isEmpty());
            QCOMPARE(IntegrityCheck::lastClean(opened.db), desk.clock.now());
        }
    }
    // The context drops its handle to "checked" before the guard removes that connection at the
    // end of the function.
    desk.ctx.db = desk.database.db();
}

void MainWindowTest::backupIsTheAdministratorsAndSaysWhereItWent()
{
    Desk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    d.window.startUp();
    // The row is inserted after startUp, so the copy must hold data written while the window is
    // running; gate pass 41 is read back from it below.
    KEST_VERIFY_SQL(d.desk.database,
                    QStringLiteral("insert into visitor_information (gatepass_num, first_name) "
                                   "values (?, ?)"),
                    {41, QStringLiteral("Asha")});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("desk.sqlite"));

    // Nobody but the administrator copies the database, even when the command is reached.
    d.desk.ctx.session = Session{true, QStringLiteral("DESK")};
    d.window.onLoggedIn();
    QVERIFY(!d.window.backUpTo(target));
    QVERIFY(!QFile::exists(target));

    d.desk.ctx.session = Session{true, QStringLiteral("CHIEF")};
    d.window.onLoggedIn();
    // Cleared so the counts below see only the backup's own messages.
    d.desk.messenger.clear();
    // On PostgreSQL the command shows one information message naming pg_dump and writes no file,
    // so the test ends here.
    if (d.desk.database.backend() == Backend::PostgreSQL) {
        // The server's own tools back up a shared database; no file dialog is asked first.
        d.window.action(QStringLiteral("AdminBackupDatabase"))->trigger();
        QCOMPARE(d.desk.messenger.shown.size(), 1);
        QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
        QVERIFY2(d.desk.messenger.lastText().contains(QLatin1String("pg_dump")),
                 qPrintable(d.desk.messenger.lastText()));
        QVERIFY(!QFile::exists(target));
        return;
    }
    // A successful copy shows exactly one information message titled KEST that names the target
    // path.
    QVERIFY(d.window.backUpTo(target));
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST"));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    QVERIFY2(d.desk.messenger.lastText().contains(target), qPrintable(d.desk.messenger.lastText()));
    const QString copy = QStringLiteral("backup_check");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(target), copy);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QSqlQuery query(opened.db);
        QVERIFY(query.exec(QStringLiteral("select first_name from visitor_information "
                                          "where gatepass_num = 41")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Asha"));
    }
    QSqlDatabase::removeDatabase(copy);

    // A failed copy is reported as an error and names the reason.
    QVERIFY(!d.window.backUpTo(dir.filePath(QStringLiteral("missing/desk.sqlite"))));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Critical);
    QVERIFY(d.desk.messenger.lastText().contains(QLatin1String("does not exist")));
}

// Renaming kest_pass_closed_by_desk away makes markEndOfDay fail, and renaming it back lets it
// work. The expected sequence is: works (0 messages), fails (1), fails again (still 1), works
// (still 1), fails (2). So a success in between is what lets the next failure be shown again.
void MainWindowTest::endOfDayFailureIsShownOnceUntilItWorksAgain()
{
    Desk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    d.desk.settings.setValue(QStringLiteral("gate/endOfDay"), QStringLiteral("00:00"));
    const auto hideMarks = [&](bool hide) {
        const QString from =
            hide ? QStringLiteral("kest_pass_closed_by_desk") : QStringLiteral("hidden_marks");
        const QString to =
            hide ? QStringLiteral("hidden_marks") : QStringLiteral("kest_pass_closed_by_desk");
        QSqlQuery query(d.desk.database.db());
        return query.exec(QStringLiteral("alter table %1 rename to %2").arg(from, to));
    };

    // The first call runs against the untouched table and must show nothing.
    d.window.markEndOfDay();
    QCOMPARE(d.desk.messenger.shown.size(), 0);

    QVERIFY(hideMarks(true));
    d.window.markEndOfDay();
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Critical);
    QVERIFY(!d.desk.messenger.lastText().isEmpty());
    // The next minute's try fails the same way and is not shown again.
    d.window.markEndOfDay();
    QCOMPARE(d.desk.messenger.shown.size(), 1);

    QVERIFY(hideMarks(false));
    d.window.markEndOfDay();
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(hideMarks(true));
    d.window.markEndOfDay();
    QCOMPARE(d.desk.messenger.shown.size(), 2);
    // The table gets its name back, so the desk's database ends as it started.
    QVERIFY(hideMarks(false));
}

// The first window is given 40,50 and 700×480 and closed. A second window on the same desk's
// settings starts with that size and position without being shown.
void MainWindowTest::windowRemembersItsSizeAndPosition()
{
    TestDesk desk;
    QRect placed;
    {
        MainWindow window(desk.ctx);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(QRect(QPoint(40, 50), QSize(700, 480)));
        QTRY_COMPARE(window.size(), QSize(700, 480));
        placed = window.geometry();
        window.close();
    }
    MainWindow again(desk.ctx);
    QCOMPARE(again.size(), placed.size());
    QCOMPARE(again.pos(), placed.topLeft());

    // Another user's settings file knows nothing of it: the window opens at its own size, or
    // as much of it as the screen has room for.
    TestDesk other;
    MainWindow fresh(other.ctx);
    const QSize room = fresh.screen()->availableGeometry().size();
    // A desk with fresh settings opens at 1100×760, capped at the available area minus 8 and 36.
    // For an 800×600 available area that gives 792×564.
    QCOMPARE(fresh.width(), std::min(1100, room.width() - 8));
    QCOMPARE(fresh.height(), std::min(760, room.height() - 36));
}

void MainWindowTest::windowOpensInsideTheScreen()
{
    // The tests' screen (800 x 600) is smaller than the window's own size, as a 1366 x 768
    // screen at a scale of 1.5 is: the window opens inside its available area, its frame too.
    TestDesk desk;
    // Adds 4 on the left, right and bottom and 32 on top for the frame, so the frame must fit the
    // available area too, not only the client area.
    const auto inside = [](const MainWindow &window) {
        const QRect area = window.screen()->availableGeometry();
        return area.contains(window.geometry().marginsAdded(QMargins(4, 32, 4, 4)));
    };
    {
        MainWindow window(desk.ctx);
        // Guarantees the screen is narrower than the 1100 default, so the default size has to be
        // reduced to fit.
        QVERIFY(window.screen()->availableGeometry().width() < 1100);
        QVERIFY2(inside(window),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Placed by another, larger screen: partly off this one, and larger than it.
        window.setGeometry(QRect(QPoint(600, 500), QSize(1500, 1000)));
        QTRY_COMPARE(window.size(), QSize(1500, 1000));
        window.close();
    }
    MainWindow again(desk.ctx);
    QVERIFY2(inside(again),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(again.x())
                            .arg(again.y())
                            .arg(again.width())
                            .arg(again.height())));
    // The reopened window is pulled inside and fills the available area less the frame margins:
    // 800×600 becomes 792×564.
    QCOMPARE(again.size(),
             again.screen()->availableGeometry().size().shrunkBy(QMargins(4, 32, 4, 4)));
}

void MainWindowTest::datesKeepTheirFormatsInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("English (United States)") << QStringLiteral("en_US");
    QTest::newRow("German") << QStringLiteral("de_DE");
    QTest::newRow("Arabic (Egypt), other digits") << QStringLiteral("ar_EG");
    QTest::newRow("Persian, another calendar's digits") << QStringLiteral("fa_IR");
}

// The default locale is changed before Desk is built, so the window is constructed under it. The
// scope guard restores the previous default on every exit, including a failed comparison.
void MainWindowTest::datesKeepTheirFormatsInEveryLocale()
{
    QFETCH(QString, locale);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    Desk d;
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9)));
    d.window.startUp();
    const auto text = [&](const char *name) {
        return d.window.findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    };
    // The text fields stay in the same fixed formats and ASCII digits whatever the locale,
    // including locales whose own digits differ.
    QCOMPARE(text("txtMeetingDate"), QStringLiteral("02/03/2026"));
    QCOMPARE(text("txtExitDate"), QStringLiteral("03-02-2026"));
    QCOMPARE(text("txtTimeIn"), QStringLiteral("14:05:09"));
    // The search panel is opened first; then both date pickers must read day-month-year with
    // dashes, 02-03-2026.
    d.window.searchPanel()->open();
    for (const char *picker : {"dtpFrom", "dtpto"}) {
        auto *edit = d.window.findChild<QDateEdit *>(QString::fromLatin1(picker));
        QVERIFY2(edit, picker);
        QCOMPARE(edit->text(), QStringLiteral("02-03-2026"));
    }
}

// QTEST_MAIN supplies main and runs every test slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
