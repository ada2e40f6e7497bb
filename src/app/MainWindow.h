#pragma once

#include <QList>
#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QPaintEvent;
class QMenu;
class QTimer;

namespace kest {

struct DeskContext;
class IntegrityCheck;
class DepartmentPanel;
class DeviceCommands;
class EmployeePanel;
class EmployeeReportPanel;
class EquipmentReportPanel;
class GatePassReportPanel;
class PassRegisterPanel;
class ExpectedArrivedPanel;
class LoginPanel;
class MailPassword;
class ModifyUserPanel;
class OnSitePanel;
class PanelHost;
class ProvisionalSender;
class SearchPanel;
class SendMailCommand;
class ReadInvitationsCommand;
class VisitMailer;
class TimeOutPanel;
class UserCreationPanel;
class VisitorEntryPanel;
class VisitorReportPanel;

// frmMain: the heading strip, the menu bar, and the working panels shown one at a time.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(DeskContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Everything the window does before the splash closes: times and dates, the user list,
    // the next gate pass number, the department list, and the logged-out state with the login
    // panel shown. The same in two steps: the login first, so the window can show at once,
    // then the working panels, built and prepared while the splash is up.
    void startUp();
    void showLoginAtStartUp();
    void prepareWorkingPanels();
    // The splash has closed: the window takes input and the focus goes to the user name.
    void finishStartUp();
    // Once the window has painted itself for the first time: `firstPainted`, and the check of
    // every page of the database starts in the background (checkDatabase).
    void checkDatabaseAfterFirstPaint();
    // Starts the check of the database's pages on a connection and a thread of their own; damage
    // it finds is shown when it is found. False when there is nothing to check (PostgreSQL) or a
    // check is running.
    bool checkDatabase();
    IntegrityCheck *databaseCheck() const { return m_databaseCheck; }

    // "&Login": the login panel, with the working menus locked.
    void showLogin();
    // A login has succeeded: the menus of a logged-in user and the visitor entry panel.
    void onLoggedIn();
    // "&Logoff": the working menus are locked and every panel hidden.
    void logoff();
    void showHelp();
    // "Back up database...": asks for a file and copies the database into it (SQLite); on
    // PostgreSQL it says that the server's own tools back the database up.
    void askAndBackUp();
    // Copies the database into `path` and tells the user how it went; true when done.
    bool backUpTo(const QString &path);
    // What the end-of-day timer does each minute: marks the passes still open past the set time.
    // A failure is shown once; the next minute tries again, and after a success a new failure
    // is shown again.
    void markEndOfDay();

    // The window's size, position and maximised state, kept in the user's settings.
    void saveWindowLayout();
    void restoreWindowLayout();
    // Size and place inside the available area of the window's screen (a smaller screen, a
    // larger scale, or a geometry stored on another screen).
    void fitToScreen();

    // Every menu and item enabled as the table says for who is logged in (nobody, a user, the
    // administrator); items not built yet stay disabled.
    void applyMenuState();

    // A menu or menu item by its control name (LoginMenu, ToolsVist, ...), for tests and
    // accessibility tools; the window itself holds its actions as members.
    QAction *action(const QString &name) const;
    PanelHost *host() const { return m_host; }
    LoginPanel *loginPanel() const { return m_login; }
    // The working panels are built when first needed (at the latest by prepareWorkingPanels).
    VisitorEntryPanel *visitorEntryPanel() const;
    TimeOutPanel *timeOutPanel() const;
    SearchPanel *searchPanel() const;
    UserCreationPanel *userCreationPanel() const;
    ModifyUserPanel *modifyUserPanel() const;
    EmployeePanel *employeePanel() const;
    DepartmentPanel *departmentPanel() const;
    VisitorReportPanel *visitorReportPanel() const;
    EmployeeReportPanel *employeeReportPanel() const;
    GatePassReportPanel *gatePassReportPanel() const;
    EquipmentReportPanel *equipmentReportPanel() const;
    PassRegisterPanel *passRegisterPanel() const;
    // The Setting menu and the device commands of the Options menu.
    DeviceCommands *deviceCommands() const { return m_devices; }
    // "&Send Mail" and the inbox beside the visitor entry panel.
    SendMailCommand *sendMailCommand() const;
    // "Mail Account": the mail settings dialog.
    void showMailSettings();
    // Tools > Undecided Invitations: the window, opened and its mailbox read.
    void showUndecidedInvitations();
    // At the gate: who is on site now.
    OnSitePanel *onSitePanel() const;

Q_SIGNALS:
    // After the first paint of the window has been handed to the screen.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // When a menu or item can be used.
    enum class Enabled { Always, LoggedOut, LoggedIn, Administrator, NotBuilt };
    struct MenuEntry
    {
        QString name; // the control name, for tests and accessibility tools
        QAction *action;
        QMenu *menu; // the menu itself for a menu, none for an item
        Enabled enabled;
    };

    QWidget *buildHeadingStrip();
    void buildMenus();
    void buildPanels();
    void buildWorkingPanels();
    void connectMenus();
    QMenu *addMenu(const QString &name, const QString &caption, Enabled when);
    // An item of `menu`, or a command on the menu bar itself when `menu` is none.
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, Enabled when);

    DeskContext &m_ctx;
    QList<MenuEntry> m_menuTable;
    QAction *m_loginCommand = nullptr;
    QAction *m_logoffCommand = nullptr;
    QAction *m_helpCommand = nullptr;
    QAction *m_exitCommand = nullptr;
    QAction *m_visitorEntry = nullptr;
    QAction *m_searchInformation = nullptr;
    QAction *m_visitorInformation = nullptr;
    QAction *m_timeOutCommand = nullptr;
    QAction *m_createUser = nullptr;
    QAction *m_modifyUsers = nullptr;
    QAction *m_employeeMaster = nullptr;
    QAction *m_departmentMaster = nullptr;
    QAction *m_backUpDatabase = nullptr;
    QAction *m_importOldDatabase = nullptr;
    QAction *m_auditTrail = nullptr;
    QAction *m_watchList = nullptr;
    QAction *m_retention = nullptr;
    QAction *m_invitationSettings = nullptr;
    QAction *m_anonymiseOldVisits = nullptr;
    QAction *m_provisionalPasses = nullptr;
    QAction *m_visitorReport = nullptr;
    QAction *m_employeeReport = nullptr;
    QAction *m_gatePassReport = nullptr;
    QAction *m_equipmentReport = nullptr;
    QAction *m_passRegister = nullptr;
    QAction *m_expectedArrived = nullptr;
    QAction *m_scannerPath = nullptr;
    QAction *m_webCamPath = nullptr;
    QAction *m_snapPhoto = nullptr;
    QAction *m_loadPicture = nullptr;
    QAction *m_scanCard = nullptr;
    QAction *m_updateVisitorRecord = nullptr;
    DeviceCommands *m_devices = nullptr;
    QAction *m_sendMail = nullptr;
    QAction *m_mailSettings = nullptr;
    // At the gate.
    QAction *m_onSiteNow = nullptr;
    QAction *m_expectedVisitors = nullptr;
    QAction *m_readInvitations = nullptr;
    QAction *m_undecidedInvitations = nullptr;
    QAction *m_rollCall = nullptr;
    QAction *m_itemsNotReturned = nullptr;
    PanelHost *m_host = nullptr;
    LoginPanel *m_login = nullptr;
    VisitorEntryPanel *m_entry = nullptr;
    TimeOutPanel *m_timeOut = nullptr;
    SearchPanel *m_search = nullptr;
    UserCreationPanel *m_userCreation = nullptr;
    ModifyUserPanel *m_modifyUser = nullptr;
    EmployeePanel *m_employee = nullptr;
    DepartmentPanel *m_department = nullptr;
    VisitorReportPanel *m_visitorReportPanel = nullptr;
    EmployeeReportPanel *m_employeeReportPanel = nullptr;
    GatePassReportPanel *m_gatePassReportPanel = nullptr;
    EquipmentReportPanel *m_equipmentReportPanel = nullptr;
    PassRegisterPanel *m_passRegisterPanel = nullptr;
    ExpectedArrivedPanel *m_expectedArrivedPanel = nullptr;
    std::unique_ptr<MailPassword> m_mailPassword;
    SendMailCommand *m_mail = nullptr;
    ReadInvitationsCommand *m_invitations = nullptr;
    VisitMailer *m_visitMailer = nullptr;
    OnSitePanel *m_onSite = nullptr;
    // Marks the passes still open at the end of day (when the setting is on).
    QTimer *m_endOfDay = nullptr;
    bool m_endOfDayFailing = false;
    IntegrityCheck *m_databaseCheck = nullptr;
    ProvisionalSender *m_provisionalSender = nullptr;
    bool m_checkAfterFirstPaint = false;
    bool m_painted = false;
};

} // namespace kest
