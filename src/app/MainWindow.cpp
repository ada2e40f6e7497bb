#include "app/MainWindow.h"

#include "app/DeskContext.h"
#include "app/HelpWindow.h"
#include "app/Logo.h"
#include "app/PanelHost.h"
#include "app/Settings.h"
#include "masters/DepartmentPanel.h"
#include "masters/EmployeePanel.h"
#include "search/SearchPanel.h"
#include "session/LoginPanel.h"
#include "session/ModifyUserPanel.h"
#include "session/UserCreationPanel.h"
#include "visitors/TimeOutPanel.h"
#include "visitors/VisitorEntryPanel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kest {

namespace {

// Items whose commands are not part of this version: they stay disabled in every state.
const QStringList kNotYetAvailable = {
    QStringLiteral("ScannerPathSetting"), QStringLiteral("WebCamPathSetting"),
    QStringLiteral("SendMailOptions"),    QStringLiteral("SnapOptions"),
    QStringLiteral("LoadPictureOptions"), QStringLiteral("ScanCardOptions"),
    QStringLiteral("UpdateOptions"),      QStringLiteral("VisitorReportMenu"),
    QStringLiteral("EmployeeReportMenu"), QStringLiteral("GatePassReport"),
    QStringLiteral("EquipmentReport"),
};

// The menus a logged-in user works with, and that are locked otherwise.
const QStringList kWorkingMenus = {
    QStringLiteral("ToolsMenu"),  QStringLiteral("AdminMenu"),  QStringLiteral("OptionsMenu"),
    QStringLiteral("SettingMenu"), QStringLiteral("ReportMenu"), QStringLiteral("LogoffMenu"),
};

} // namespace

MainWindow::MainWindow(DeskContext &ctx, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("KEST ver. 1.1 - Visitor and Gate Pass Desk"));
    setWindowIcon(QIcon(QPixmap::fromImage(logoImage(64))));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeadingStrip());

    m_host = new PanelHost;
    m_ctx.host = m_host;
    auto *scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("panelArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_host);
    layout->addWidget(scroll, 1);
    setCentralWidget(central);

    buildMenus();
    buildPanels();
    connectMenus();
    resize(1100, 760);
}

MainWindow::~MainWindow()
{
    if (m_ctx.host == m_host)
        m_ctx.host = nullptr;
}

QWidget *MainWindow::buildHeadingStrip()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("frmLogo"));
    auto *picture = new QLabel(strip);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setPixmap(QPixmap::fromImage(logoImage(56)));
    auto *heading = new QLabel(QStringLiteral("KEST  Ver. 1.1"), strip);
    heading->setObjectName(QStringLiteral("lblMainHeading"));
    auto *credit = new QLabel(QStringLiteral("Visitor and gate pass management"), strip);
    credit->setObjectName(QStringLiteral("lbldesignmain"));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(heading);
    titles->addWidget(credit);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(14);
    layout->addWidget(picture);
    layout->addLayout(titles);
    layout->addStretch(1);
    return strip;
}

QMenu *MainWindow::addMenu(const QString &name, const QString &caption)
{
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_actions.insert(name, menu->menuAction());
    m_menus.insert(name, menu);
    return menu;
}

QAction *MainWindow::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    m_actions.insert(name, item);
    return item;
}

QAction *MainWindow::addCommand(const QString &name, const QString &caption)
{
    QAction *command = menuBar()->addAction(caption);
    command->setObjectName(name);
    m_actions.insert(name, command);
    return command;
}

void MainWindow::buildMenus()
{
    addCommand(QStringLiteral("LoginMenu"), QStringLiteral("&Login"));

    QMenu *setting = addMenu(QStringLiteral("SettingMenu"), QStringLiteral("&Setting"));
    addItem(setting, QStringLiteral("ScannerPathSetting"), QStringLiteral("Scanner Path "));
    addItem(setting, QStringLiteral("WebCamPathSetting"), QStringLiteral("Web Cam Path"));

    QMenu *options = addMenu(QStringLiteral("OptionsMenu"), QStringLiteral("&Options"));
    addItem(options, QStringLiteral("SendMailOptions"), QStringLiteral("&Send Mail"));
    addItem(options, QStringLiteral("SnapOptions"), QStringLiteral("&Snap &Photo"));
    addItem(options, QStringLiteral("LoadPictureOptions"), QStringLiteral("&Load Picture"));
    addItem(options, QStringLiteral("ScanCardOptions"), QStringLiteral("&Scan &Card"));
    addItem(options, QStringLiteral("UpdateOptions"), QStringLiteral("&Update Visitor Record"));

    QMenu *tools = addMenu(QStringLiteral("ToolsMenu"), QStringLiteral("&Tools "));
    addItem(tools, QStringLiteral("ToolsVist"), QStringLiteral("&Visitor Entry "));
    addItem(tools, QStringLiteral("ToolsSearch"), QStringLiteral("&Search Information"));
    addItem(tools, QStringLiteral("VisitorInfo"), QStringLiteral("Visitor Information Entry"));
    addItem(tools, QStringLiteral("ToolsTimeout"), QStringLiteral("&Time Out"));

    QMenu *admin = addMenu(QStringLiteral("AdminMenu"), QStringLiteral("&Admin"));
    addItem(admin, QStringLiteral("AdminCreateUser"), QStringLiteral("&Create User"));
    addItem(admin, QStringLiteral("AdminDelModUser"), QStringLiteral("&Delete and Modify User"));
    addItem(admin, QStringLiteral("ToolsEmployeeMasterEntry"), QStringLiteral("&Employee Master"));
    addItem(admin, QStringLiteral("ToolsDepartmentMasterEntry"),
            QStringLiteral("&Department Master "));

    QMenu *report = addMenu(QStringLiteral("ReportMenu"), QStringLiteral("&Report"));
    addItem(report, QStringLiteral("VisitorReportMenu"), QStringLiteral("&Visitor "));
    addItem(report, QStringLiteral("EmployeeReportMenu"), QStringLiteral("&Employee "));
    report->addSeparator();
    addItem(report, QStringLiteral("GatePassReport"), QStringLiteral("&GatePass"));
    addItem(report, QStringLiteral("EquipmentReport"), QStringLiteral("E&quipment"));

    addCommand(QStringLiteral("LogoffMenu"), QStringLiteral("&Logoff"));
    addCommand(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addCommand(QStringLiteral("ExitMenu"), QStringLiteral("&Exit"));

    // As laid out, before anything runs.
    setActionsEnabled({QStringLiteral("SettingMenu"), QStringLiteral("OptionsMenu"),
                QStringLiteral("ReportMenu"), QStringLiteral("ToolsVist"),
                QStringLiteral("ToolsSearch"), QStringLiteral("AdminCreateUser"),
                QStringLiteral("AdminDelModUser")},
               false);
    setActionsEnabled(kNotYetAvailable, false);
}

void MainWindow::buildPanels()
{
    m_login = new LoginPanel(m_ctx);
    m_host->addPanel(m_login);
    connect(m_login, &LoginPanel::loggedIn, this, &MainWindow::onLoggedIn);
}

void MainWindow::buildWorkingPanels()
{
    if (m_entry)
        return;
    m_entry = new VisitorEntryPanel(m_ctx);
    m_timeOut = new TimeOutPanel(m_ctx);
    m_search = new SearchPanel(m_ctx);
    m_userCreation = new UserCreationPanel(m_ctx);
    m_modifyUser = new ModifyUserPanel(m_ctx);
    m_employee = new EmployeePanel(m_ctx);
    m_department = new DepartmentPanel(m_ctx);
    for (QWidget *panel : std::initializer_list<QWidget *>{
             m_entry, m_timeOut, m_search, m_userCreation, m_modifyUser, m_employee, m_department})
        m_host->addPanel(panel);
}

VisitorEntryPanel *MainWindow::visitorEntryPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_entry;
}

TimeOutPanel *MainWindow::timeOutPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_timeOut;
}

SearchPanel *MainWindow::searchPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_search;
}

UserCreationPanel *MainWindow::userCreationPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_userCreation;
}

ModifyUserPanel *MainWindow::modifyUserPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_modifyUser;
}

EmployeePanel *MainWindow::employeePanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_employee;
}

DepartmentPanel *MainWindow::departmentPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_department;
}

void MainWindow::connectMenus()
{
    const auto on = [this](const QString &name, auto handler) {
        connect(action(name), &QAction::triggered, this, handler);
    };
    on(QStringLiteral("LoginMenu"), [this] { showLogin(); });
    on(QStringLiteral("LogoffMenu"), [this] { logoff(); });
    on(QStringLiteral("HelpMenu"), [this] { showHelp(); });
    on(QStringLiteral("ExitMenu"), [] { QApplication::quit(); });
    on(QStringLiteral("ToolsTimeout"), [this] { timeOutPanel()->open(); });
    on(QStringLiteral("ToolsSearch"), [this] { searchPanel()->open(); });
    on(QStringLiteral("AdminCreateUser"), [this] { userCreationPanel()->open(); });
    on(QStringLiteral("AdminDelModUser"), [this] { modifyUserPanel()->open(); });
    on(QStringLiteral("ToolsEmployeeMasterEntry"), [this] { employeePanel()->open(); });
    on(QStringLiteral("ToolsDepartmentMasterEntry"), [this] { departmentPanel()->open(); });
    on(QStringLiteral("ToolsVist"), [this] { visitorEntryPanel()->open(); });
    on(QStringLiteral("VisitorInfo"), [this] {
        visitorEntryPanel()->openVisitorInformation();
        timeOutPanel()->showCurrentTime();
    });
}

QAction *MainWindow::action(const QString &name) const { return m_actions.value(name); }

void MainWindow::setActionsEnabled(const QStringList &names, bool enabled)
{
    for (const QString &name : names) {
        const bool on = enabled && !kNotYetAvailable.contains(name);
        // A menu is locked on the menu widget itself: its action follows the widget, and a
        // locked widget stays locked when the whole window is enabled again after the splash.
        if (QMenu *menu = m_menus.value(name))
            menu->setEnabled(on);
        if (QAction *item = action(name))
            item->setEnabled(on);
    }
}

void MainWindow::startUp()
{
    showLoginAtStartUp();
    prepareWorkingPanels();
}

void MainWindow::showLoginAtStartUp()
{
    m_login->open();
    applyLoggedOutState();
}

void MainWindow::prepareWorkingPanels()
{
    buildWorkingPanels();
    m_entry->prepareAtStartUp();
    m_timeOut->prepareAtStartUp();
    m_modifyUser->FillUserList();
    m_employee->appendDepartmentCodes();
}

void MainWindow::finishStartUp()
{
    setEnabled(true);
    activateWindow();
    m_login->userIdField()->setFocus();
}

void MainWindow::applyLoggedOutState()
{
    setActionsEnabled({QStringLiteral("LoginMenu")}, true);
    setActionsEnabled(kWorkingMenus, false);
    // Searching stays enabled under its locked menu, as it always was.
    setActionsEnabled({QStringLiteral("ToolsSearch")}, true);
}

void MainWindow::applyLoggedInState()
{
    setActionsEnabled(kWorkingMenus, true);
    setActionsEnabled({QStringLiteral("LoginMenu")}, false);
    setActionsEnabled({QStringLiteral("ToolsVist"), QStringLiteral("ToolsSearch")}, true);
    const bool admin = m_ctx.session.isAdministrator();
    setActionsEnabled({QStringLiteral("AdminCreateUser"), QStringLiteral("AdminDelModUser")}, admin);
}

void MainWindow::showLogin()
{
    m_login->open();
    setActionsEnabled({QStringLiteral("ToolsMenu"), QStringLiteral("AdminMenu"),
                QStringLiteral("OptionsMenu")},
               false);
    visitorEntryPanel()->clearForLogin();
}

void MainWindow::onLoggedIn()
{
    applyLoggedInState();
    visitorEntryPanel()->openAfterLogin(m_ctx.session.isAdministrator());
}

void MainWindow::logoff()
{
    m_ctx.session.loggedIn = false;
    setActionsEnabled({QStringLiteral("LoginMenu")}, true);
    setActionsEnabled(kWorkingMenus, false);
    // User administration is the administrator's alone; nobody is logged in now.
    setActionsEnabled({QStringLiteral("AdminCreateUser"), QStringLiteral("AdminDelModUser")}, false);
    m_host->hideAll();
}

void MainWindow::showHelp() { HelpWindow::showHelp(this, m_ctx.settings, m_ctx.messenger); }

} // namespace kest
