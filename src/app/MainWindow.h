#pragma once

#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

namespace kest {

struct DeskContext;
class DepartmentPanel;
class EmployeePanel;
class LoginPanel;
class ModifyUserPanel;
class PanelHost;
class SearchPanel;
class TimeOutPanel;
class UserCreationPanel;
class VisitorEntryPanel;

// frmMain: the heading strip, the menu bar, and the working panels shown one at a time.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(DeskContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Everything the window does before the splash closes: times and dates, the user list,
    // the next gate pass number, the department list, and the logged-out state with the login
    // panel shown.
    void startUp();
    // The splash has closed: the window takes input and the focus goes to the user name.
    void finishStartUp();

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

    // The window's size, position and maximised state, kept in the user's settings.
    void saveWindowLayout();
    void restoreWindowLayout();

    // Menu state with nobody logged in: only Login, Help and Exit can be used.
    void applyLoggedOutState();
    // Menu state of a logged-in user; user administration for the administrator only.
    void applyLoggedInState();

    // A menu or menu item by its control name (LoginMenu, ToolsVist, ...).
    QAction *action(const QString &name) const;
    PanelHost *host() const { return m_host; }
    LoginPanel *loginPanel() const { return m_login; }
    VisitorEntryPanel *visitorEntryPanel() const { return m_entry; }
    TimeOutPanel *timeOutPanel() const { return m_timeOut; }
    SearchPanel *searchPanel() const { return m_search; }
    UserCreationPanel *userCreationPanel() const { return m_userCreation; }
    ModifyUserPanel *modifyUserPanel() const { return m_modifyUser; }
    EmployeePanel *employeePanel() const { return m_employee; }
    DepartmentPanel *departmentPanel() const { return m_department; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeadingStrip();
    void buildMenus();
    void buildPanels();
    void connectMenus();
    QMenu *addMenu(const QString &name, const QString &caption);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    QAction *addCommand(const QString &name, const QString &caption);
    void setActionsEnabled(const QStringList &names, bool enabled);

    DeskContext &m_ctx;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    PanelHost *m_host = nullptr;
    LoginPanel *m_login = nullptr;
    VisitorEntryPanel *m_entry = nullptr;
    TimeOutPanel *m_timeOut = nullptr;
    SearchPanel *m_search = nullptr;
    UserCreationPanel *m_userCreation = nullptr;
    ModifyUserPanel *m_modifyUser = nullptr;
    EmployeePanel *m_employee = nullptr;
    DepartmentPanel *m_department = nullptr;
};

} // namespace kest
