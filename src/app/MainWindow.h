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
    // panel shown. The same in two steps: the login first, so the window can show at once,
    // then the working panels, built and prepared while the splash is up.
    void startUp();
    void showLoginAtStartUp();
    void prepareWorkingPanels();
    // The splash has closed: the window takes input and the focus goes to the user name.
    void finishStartUp();

    // "&Login": the login panel, with the working menus locked.
    void showLogin();
    // A login has succeeded: the menus of a logged-in user and the visitor entry panel.
    void onLoggedIn();
    // "&Logoff": the working menus are locked and every panel hidden.
    void logoff();
    void showHelp();

    // Menu state with nobody logged in: only Login, Help and Exit can be used.
    void applyLoggedOutState();
    // Menu state of a logged-in user; user administration for the administrator only.
    void applyLoggedInState();

    // A menu or menu item by its control name (LoginMenu, ToolsVist, ...).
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

private:
    QWidget *buildHeadingStrip();
    void buildMenus();
    void buildPanels();
    void buildWorkingPanels();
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
