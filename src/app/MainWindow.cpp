/*
 * Builds and runs the desk's main window: a heading strip over a scroll area that holds the
 * PanelHost, which the shared DeskContext also points to. Every menu and item is recorded in
 * m_menuTable with a rule for when it is enabled, and applyMenuState re-applies those rules when
 * the login state changes. Only the login panel is built at once. The working panels, the mail and
 * invitation commands, the end-of-day timer and the provisional sender are built together, once,
 * by buildWorkingPanels. The geometry is stored on close and Exit, and restored and fitted to the
 * screen.
 */
#include "app/MainWindow.h"

#include "app/HelpWindow.h"
#include "calendar/ReadInvitationsCommand.h"
#include "calendar/UndecidedInvitationsWindow.h"
#include "calendar/VisitMailer.h"
#include "data/Database.h"
#include "data/IntegrityCheck.h"
#include "data/Logging.h"
#include "data/SearchConnection.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Logo.h"
#include "desk/Messenger.h"
#include "desk/PanelHost.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "devices/DeviceCommands.h"
#include "expected/ExpectedVisitsWindow.h"
#include "expected/InvitationSettingsDialog.h"
#include "gate/EndOfDay.h"
#include "gate/OnSitePanel.h"
#include "gate/RollCallWindow.h"
#include "gate/TimeOutPanel.h"
#include "legacy/LegacyImportCommand.h"
#include "mail/MailPassword.h"
#include "mail/MailSettingsDialog.h"
#include "mail/SendMailCommand.h"
#include "masters/DepartmentPanel.h"
#include "masters/EmployeePanel.h"
#include "privacy/RetentionCommands.h"
#include "privacy/WatchListWindow.h"
#include "reports/AuditTrailWindow.h"
#include "reports/EmployeeReportPanel.h"
#include "reports/EquipmentReportPanel.h"
#include "reports/ExpectedArrivedPanel.h"
#include "reports/GatePassReportPanel.h"
#include "reports/PassRegisterPanel.h"
#include "reports/VisitorReportPanel.h"
#include "search/SearchPanel.h"
#include "session/DatabaseBackup.h"
#include "session/LoginGate.h"
#include "session/LoginPanel.h"
#include "session/ModifyUserPanel.h"
#include "session/UserCreationPanel.h"
#include "visitors/ProvisionalCommands.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSender.h"
#include "visitors/VisitorEntryPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kest {

namespace {

// Settings key for saveGeometry()'s bytes, written by saveWindowLayout and read by
// restoreWindowLayout.
const QString kGeometryKey = QStringLiteral("window/geometry");
// Room for the window manager's title bar and borders, while they are not known yet.
constexpr QMargins kFrameAllowance(4, 32, 4, 4);

} // namespace

// m_mailPassword owns a MailPassword over the system keyring. The mail command, invitation reader,
// visit mailer and mail-settings dialog all receive it by reference.
MainWindow::MainWindow(DeskContext &ctx, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
    , m_mailPassword(std::make_unique<MailPassword>(std::make_unique<SystemKeyring>()))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("KEST ver. %1 - Visitor and Gate Pass Desk").arg(kVersion));
    setWindowIcon(QIcon(QPixmap::fromImage(logoImage(64))));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeadingStrip());

    // Setting the context's host here lets panels built later with m_ctx reach it; the destructor
    // clears it only if it still points to this host.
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
    // 1100 by 760 is the size kept when the settings hold no stored geometry.
    resize(1100, 760);
    // A stored size and place, or the window's own, fitted to the screen it opens on.
    restoreWindowLayout();
}

MainWindow::~MainWindow()
{
    // Mail on its way gives up and is waited for before the panels go.
    delete m_mail;
    m_mail = nullptr;
    // If another host has since been set on the context, it is left alone.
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
    auto *heading = new QLabel(tr("KEST  Ver. %1").arg(kVersion), strip);
    heading->setObjectName(QStringLiteral("lblMainHeading"));
    auto *credit = new QLabel(tr("Visitor and gate pass management"), strip);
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

// The menu and its menu-bar action share the object name. The entry keeps the QMenu so
// applyMenuState can lock the widget as well as the action.
QMenu *MainWindow::addMenu(const QString &name, const QString &caption, Enabled when)
{
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_menuTable.append({name, menu->menuAction(), menu, when});
    return menu;
}

// With a null menu the item goes straight onto the menu bar, as Login, Logoff, Help and Exit do,
// and its entry has no menu widget.
QAction *MainWindow::addItem(QMenu *menu, const QString &name, const QString &caption, Enabled when)
{
    QAction *item = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
    item->setObjectName(name);
    m_menuTable.append({name, item, nullptr, when});
    return item;
}

void MainWindow::buildMenus()
{
    using E = Enabled;
    m_loginCommand = addItem(nullptr, QStringLiteral("LoginMenu"), tr("&Login"), E::LoggedOut);

    QMenu *setting = addMenu(QStringLiteral("SettingMenu"), tr("&Setting"), E::LoggedIn);
    m_scannerPath =
        addItem(setting, QStringLiteral("ScannerPathSetting"), tr("Scanner Path "), E::Always);
    m_webCamPath =
        addItem(setting, QStringLiteral("WebCamPathSetting"), tr("Web Cam Path"), E::Always);
    m_mailSettings =
        addItem(setting, QStringLiteral("MailAccountSetting"), tr("&Mail Account..."), E::LoggedIn);

    QMenu *options = addMenu(QStringLiteral("OptionsMenu"), tr("&Options"), E::LoggedIn);
    // Send Mail is usable while logged in, like the rest of the working menus.
    m_sendMail = addItem(options, QStringLiteral("SendMailOptions"), tr("&Send Mail"), E::LoggedIn);
    m_snapPhoto = addItem(options, QStringLiteral("SnapOptions"), tr("&Snap &Photo"), E::Always);
    m_loadPicture =
        addItem(options, QStringLiteral("LoadPictureOptions"), tr("&Load Picture"), E::Always);
    m_scanCard = addItem(options, QStringLiteral("ScanCardOptions"), tr("&Scan &Card"), E::Always);
    m_updateVisitorRecord =
        addItem(options, QStringLiteral("UpdateOptions"), tr("&Update Visitor Record"), E::Always);

    // The items under a locked menu keep their own state: searching is enabled under it.
    QMenu *tools = addMenu(QStringLiteral("ToolsMenu"), tr("&Tools "), E::LoggedIn);
    m_visitorEntry =
        addItem(tools, QStringLiteral("ToolsVist"), tr("&Visitor Entry "), E::LoggedIn);
    m_searchInformation =
        addItem(tools, QStringLiteral("ToolsSearch"), tr("&Search Information"), E::Always);
    m_visitorInformation =
        addItem(tools, QStringLiteral("VisitorInfo"), tr("Visitor Information Entry"), E::Always);
    m_timeOutCommand = addItem(tools, QStringLiteral("ToolsTimeout"), tr("&Time Out"), E::Always);
    m_onSiteNow = addItem(tools, QStringLiteral("ToolsOnSiteNow"), tr("On Site &Now"), E::Always);
    m_expectedVisitors = addItem(tools, QStringLiteral("ToolsExpectedVisitors"),
                                 tr("&Expected Visitors..."), E::Always);
    m_readInvitations =
        addItem(tools, QStringLiteral("ToolsReadInvitations"), tr("&Read Invitations"), E::Always);
    m_undecidedInvitations = addItem(tools, QStringLiteral("ToolsUndecidedInvitations"),
                                     tr("&Undecided Invitations..."), E::Always);

    QMenu *admin = addMenu(QStringLiteral("AdminMenu"), tr("&Admin"), E::LoggedIn);
    m_createUser =
        addItem(admin, QStringLiteral("AdminCreateUser"), tr("&Create User"), E::Administrator);
    m_modifyUsers = addItem(admin, QStringLiteral("AdminDelModUser"), tr("&Delete and Modify User"),
                            E::Administrator);
    m_employeeMaster = addItem(admin, QStringLiteral("ToolsEmployeeMasterEntry"),
                               tr("&Employee Master"), E::Always);
    m_departmentMaster = addItem(admin, QStringLiteral("ToolsDepartmentMasterEntry"),
                                 tr("&Department Master "), E::Always);
    admin->addSeparator();
    m_backUpDatabase = addItem(admin, QStringLiteral("AdminBackupDatabase"),
                               tr("Back up database..."), E::Administrator);
    m_importOldDatabase = addItem(admin, QStringLiteral("AdminImportOldDatabase"),
                                  tr("Import old database..."), E::Administrator);
    m_auditTrail =
        addItem(admin, QStringLiteral("AdminAuditTrail"), tr("Audit &Trail..."), E::Administrator);
    admin->addSeparator();
    m_watchList =
        addItem(admin, QStringLiteral("AdminWatchList"), tr("&Watch List..."), E::Administrator);
    m_retention =
        addItem(admin, QStringLiteral("AdminRetention"), tr("Retention..."), E::Administrator);
    m_anonymiseOldVisits = addItem(admin, QStringLiteral("AdminAnonymiseOldVisits"),
                                   tr("Anonymise old visits..."), E::Administrator);
    m_provisionalPasses = addItem(admin, QStringLiteral("AdminProvisionalPasses"),
                                  tr("Provisional passes..."), E::Administrator);
    m_invitationSettings =
        addItem(admin, QStringLiteral("AdminInvitations"), tr("&Invitations..."), E::Administrator);

    QMenu *report = addMenu(QStringLiteral("ReportMenu"), tr("&Report"), E::LoggedIn);
    // The report menu itself is locked until a login; its items are always usable inside it.
    m_visitorReport =
        addItem(report, QStringLiteral("VisitorReportMenu"), tr("&Visitor "), E::Always);
    m_employeeReport =
        addItem(report, QStringLiteral("EmployeeReportMenu"), tr("&Employee "), E::Always);
    report->addSeparator();
    m_gatePassReport =
        addItem(report, QStringLiteral("GatePassReport"), tr("&GatePass"), E::Always);
    m_equipmentReport =
        addItem(report, QStringLiteral("EquipmentReport"), tr("E&quipment"), E::Always);
    m_passRegister =
        addItem(report, QStringLiteral("PassRegisterReport"), tr("&Pass Register"), E::Always);
    m_expectedArrived = addItem(report, QStringLiteral("ReportExpectedArrived"),
                                tr("E&xpected and Arrived"), E::Always);
    report->addSeparator();
    m_rollCall = addItem(report, QStringLiteral("RollCallReport"), tr("&Roll Call"), E::Always);
    m_itemsNotReturned = addItem(report, QStringLiteral("ItemsNotReturnedReport"),
                                 tr("Items &Not Returned"), E::Always);

    m_logoffCommand = addItem(nullptr, QStringLiteral("LogoffMenu"), tr("&Logoff"), E::LoggedIn);
    m_helpCommand = addItem(nullptr, QStringLiteral("HelpMenu"), tr("&Help"), E::Always);
    m_exitCommand = addItem(nullptr, QStringLiteral("ExitMenu"), tr("&Exit"), E::Always);

    // As laid out, before anything runs: nobody is logged in.
    applyMenuState();
}

void MainWindow::buildPanels()
{
    m_login = new LoginPanel(m_ctx);
    m_host->addPanel(m_login);
    connect(m_login, &LoginPanel::loggedIn, this, &MainWindow::onLoggedIn);
}

// Builds every working panel and command once. m_entry is set first, so any later call returns at
// once. The accessors below call it through const_cast, so asking for any one panel builds them
// all.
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
    m_visitorReportPanel = new VisitorReportPanel(m_ctx);
    m_employeeReportPanel = new EmployeeReportPanel(m_ctx);
    m_gatePassReportPanel = new GatePassReportPanel(m_ctx);
    m_equipmentReportPanel = new EquipmentReportPanel(m_ctx);
    for (QWidget *panel : std::initializer_list<QWidget *>{
             m_entry, m_timeOut, m_search, m_userCreation, m_modifyUser, m_employee, m_department,
             m_visitorReportPanel, m_employeeReportPanel, m_gatePassReportPanel,
             m_equipmentReportPanel})
        m_host->addPanel(panel);
    // The mail command is placed in the entry panel's side area, and all three commands share the
    // one MailPassword. Visits announced by the invitation reader are mailed by the visit mailer,
    // and an expected visitor's arrival notifies the host.
    m_mail = new SendMailCommand(m_ctx, m_entry->sideArea(), *m_mailPassword, this);
    m_invitations = new ReadInvitationsCommand(m_ctx, *m_mailPassword, this);
    m_visitMailer = new VisitMailer(m_ctx, *m_mailPassword, this);
    connect(m_invitations, &ReadInvitationsCommand::visitsAnnounced, m_visitMailer,
            &VisitMailer::inviteVisitors);
    connect(m_invitations, &ReadInvitationsCommand::undecidedWanted, this,
            &MainWindow::showUndecidedInvitations);
    connect(m_entry, &VisitorEntryPanel::expectedVisitorArrived, m_visitMailer,
            &VisitMailer::notifyHost);
    // When the mail command wants the inbox, the entry panel is shown by itself in its compact
    // layout.
    connect(m_mail, &SendMailCommand::inboxWanted, this, [this] {
        m_entry->showAlone();
        m_entry->setCompactLayout(true);
    });

    // Runs markEndOfDay every 60 seconds for as long as the window lives, whether or not anyone is
    // logged in.
    m_endOfDay = new QTimer(this);
    m_endOfDay->setInterval(60 * 1000);
    connect(m_endOfDay, &QTimer::timeout, this, &MainWindow::markEndOfDay);
    m_endOfDay->start();

    m_onSite = new OnSitePanel(m_ctx);
    m_host->addPanel(m_onSite);
    m_passRegisterPanel = new PassRegisterPanel(m_ctx);
    m_host->addPanel(m_passRegisterPanel);
    m_expectedArrivedPanel = new ExpectedArrivedPanel(m_ctx);
    m_host->addPanel(m_expectedArrivedPanel);
    // A pass chosen on the On Site panel opens Time Out and looks that pass up by its number as
    // text.
    connect(m_onSite, &OnSitePanel::timeOutRequested, this, [this](qint64 number) {
        m_timeOut->open();
        m_timeOut->findPass(QString::number(number));
    });

    // Provisional passes go to the server once it answers: after a login, after a pass it
    // stored, and every half minute while the journal holds any. Said in the status bar.
    m_provisionalSender =
        new ProvisionalSender(m_ctx.db, m_ctx.clock, ProvisionalJournal::defaultPath(), this);
    m_provisionalSender->setHold([this] { return m_entry->holdsProvisionalPass(); });
    connect(m_entry, &VisitorEntryPanel::passIssued, this, [this](bool provisional) {
        if (provisional)
            m_provisionalSender->sendLater();
        else
            m_provisionalSender->sendNow();
    });
    // Both outcomes are only shown in the status bar; the list of sent passes is not used here.
    connect(m_provisionalSender, &ProvisionalSender::sent, this,
            [this](const QList<NumberedPass> &, const QString &message) {
                statusBar()->showMessage(message);
            });
    connect(m_provisionalSender, &ProvisionalSender::failed, this,
            [this](const QString &message) { statusBar()->showMessage(message); });
}

// Builds the working panels on first use, like the panel accessors below, so m_mail is set when
// this returns.
SendMailCommand *MainWindow::sendMailCommand() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_mail;
}

void MainWindow::showMailSettings()
{
    // Modal. The dialog gets the settings, the shared mail password, the messenger, the database
    // and the current user's name.
    MailSettingsDialog dialog(m_ctx.settings, *m_mailPassword, m_ctx.messenger, m_ctx.db,
                              m_ctx.session.userName, this);
    dialog.exec();
}

VisitorEntryPanel *MainWindow::visitorEntryPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_entry;
}

OnSitePanel *MainWindow::onSitePanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_onSite;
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

VisitorReportPanel *MainWindow::visitorReportPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_visitorReportPanel;
}

EmployeeReportPanel *MainWindow::employeeReportPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_employeeReportPanel;
}

GatePassReportPanel *MainWindow::gatePassReportPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_gatePassReportPanel;
}

PassRegisterPanel *MainWindow::passRegisterPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_passRegisterPanel;
}

EquipmentReportPanel *MainWindow::equipmentReportPanel() const
{
    const_cast<MainWindow *>(this)->buildWorkingPanels();
    return m_equipmentReportPanel;
}

void MainWindow::connectMenus()
{
    // Connects an item's triggered signal with this window as context, so each connection ends
    // with the window.
    const auto on = [this](QAction *item, auto handler) {
        connect(item, &QAction::triggered, this, handler);
    };
    on(m_loginCommand, [this] { showLogin(); });
    on(m_logoffCommand, [this] { logoff(); });
    on(m_helpCommand, [this] { showHelp(); });
    // Exit saves the geometry before quitting, as closeEvent does when the window is closed.
    on(m_exitCommand, [this] {
        saveWindowLayout();
        QApplication::quit();
    });
    on(m_backUpDatabase, [this] { askAndBackUp(); });
    on(m_sendMail, [this] {
        SendMailCommand *mail = sendMailCommand();
        // sendMailCommand() builds the panels first, so m_entry is set before its form and visitor
        // details are read.
        mail->run(m_entry->form().email, m_entry->visitorDetails());
    });
    on(m_mailSettings, [this] { showMailSettings(); });
    on(m_importOldDatabase, [this] { LegacyImportCommand(m_ctx, this).askAndImport(); });
    on(m_auditTrail, [this] { openAuditTrail(m_ctx, this); });
    on(m_watchList, [this] { openWatchList(m_ctx, this); });
    // If the same window is returned again, Qt::UniqueConnection keeps it from being connected to
    // the mailer twice.
    on(m_expectedVisitors, [this] {
        connect(openExpectedVisits(m_ctx, this), &ExpectedVisitsWindow::visitsAnnounced,
                m_visitMailer, &VisitMailer::inviteVisitors, Qt::UniqueConnection);
    });
    on(m_readInvitations, [this] { m_invitations->run(); });
    on(m_undecidedInvitations, [this] { showUndecidedInvitations(); });
    on(m_retention, [this] { RetentionCommands(m_ctx, this).askAndSetRetention(); });
    on(m_anonymiseOldVisits, [this] { RetentionCommands(m_ctx, this).askAndAnonymise(); });
    on(m_provisionalPasses, [this] { ProvisionalCommands(m_ctx).askAndSetAllowed(); });
    on(m_invitationSettings, [this] { askAndSetInvitationSettings(m_ctx, this); });
    on(m_timeOutCommand, [this] { timeOutPanel()->open(); });
    on(m_searchInformation, [this] { searchPanel()->open(); });
    on(m_createUser, [this] { userCreationPanel()->open(); });
    on(m_modifyUsers, [this] { modifyUserPanel()->open(); });
    on(m_employeeMaster, [this] { employeePanel()->open(); });
    on(m_departmentMaster, [this] { departmentPanel()->open(); });
    on(m_visitorEntry, [this] { visitorEntryPanel()->open(); });
    on(m_visitorReport, [this] { visitorReportPanel()->open(); });
    on(m_employeeReport, [this] { employeeReportPanel()->open(); });
    on(m_gatePassReport, [this] { gatePassReportPanel()->open(); });
    on(m_equipmentReport, [this] { equipmentReportPanel()->open(); });
    on(m_passRegister, [this] { passRegisterPanel()->open(); });
    on(m_expectedArrived, [this] {
        buildWorkingPanels();
        m_expectedArrivedPanel->open();
    });
    // The device commands are made here. Their results go to the entry panel, which is built first
    // when needed.
    m_devices = new DeviceCommands(m_ctx, this);
    connect(m_devices, &DeviceCommands::entryWanted, this,
            [this] { visitorEntryPanel()->showAlone(); });
    connect(m_devices, &DeviceCommands::pictureLoaded, this,
            [this](const QImage &picture, const QString &path) {
                visitorEntryPanel()->showLoadedPicture(picture, path);
            });
    connect(m_devices, &DeviceCommands::cardRead, this, [this](const ScannedCard &card) {
        visitorEntryPanel()->fillFromCard(card.name, card.company, card.address, card.telephone);
    });
    on(m_scannerPath, [this] { m_devices->choosePath(DeviceProgram::CardScanner); });
    on(m_webCamPath, [this] { m_devices->choosePath(DeviceProgram::Camera); });
    on(m_scanCard, [this] { m_devices->launch(DeviceProgram::CardScanner); });
    on(m_snapPhoto, [this] { m_devices->launch(DeviceProgram::Camera); });
    on(m_loadPicture, [this] { m_devices->loadPicture(); });
    on(m_updateVisitorRecord, [this] { m_devices->updateVisitorRecord(); });
    on(m_onSiteNow, [this] { onSitePanel()->open(); });
    on(m_rollCall, [this] { openRollCall(m_ctx, this); });
    on(m_itemsNotReturned, [this] { openItemsNotReturned(m_ctx, this); });
    // Opens the visitor information view on the entry panel and shows the current time on the Time
    // Out panel; both panels are built first if needed.
    on(m_visitorInformation, [this] {
        visitorEntryPanel()->openVisitorInformation();
        timeOutPanel()->showCurrentTime();
    });
}

// Searches the table in build order and returns the first entry with the name, or null when there
// is none.
QAction *MainWindow::action(const QString &name) const
{
    for (const MenuEntry &entry : m_menuTable) {
        if (entry.name == name)
            return entry.action;
    }
    return nullptr;
}

// Recomputes every entry from the session. Administrator follows the session's own check, not
// loggedIn, and NotBuilt is always off.
void MainWindow::applyMenuState()
{
    const bool loggedIn = m_ctx.session.loggedIn;
    const bool administrator = m_ctx.session.isAdministrator();
    for (const MenuEntry &entry : std::as_const(m_menuTable)) {
        bool on = false;
        switch (entry.enabled) {
        case Enabled::Always:
            on = true;
            break;
        case Enabled::LoggedOut:
            on = !loggedIn;
            break;
        case Enabled::LoggedIn:
            on = loggedIn;
            break;
        case Enabled::Administrator:
            on = administrator;
            break;
        case Enabled::NotBuilt:
            on = false;
            break;
        }
        // A menu is locked on the menu widget itself: its action follows the widget, and a
        // locked widget stays locked when the whole window is enabled again after the splash.
        if (entry.menu)
            entry.menu->setEnabled(on);
        entry.action->setEnabled(on);
    }
}

// Both start-up steps in one call; runApplication calls the same two steps separately, around the
// splash.
void MainWindow::startUp()
{
    showLoginAtStartUp();
    prepareWorkingPanels();
}

void MainWindow::showLoginAtStartUp()
{
    m_login->open();
    applyMenuState();
}

// Builds the panels if needed and readies them for first use. The entry and Time Out panels
// prepare themselves, the user list is filled and the department codes are loaded.
void MainWindow::prepareWorkingPanels()
{
    buildWorkingPanels();
    m_entry->prepareAtStartUp();
    m_timeOut->prepareAtStartUp();
    m_modifyUser->fillUserList();
    m_employee->appendDepartmentCodes();
}

// Enables the window, which runApplication disabled while the splash was up, and gives the login
// user field the focus.
void MainWindow::finishStartUp()
{
    setEnabled(true);
    activateWindow();
    m_login->userIdField()->setFocus();
}

// Only sets a flag; the check itself starts after paintEvent's first paint.
void MainWindow::checkDatabaseAfterFirstPaint() { m_checkAfterFirstPaint = true; }

// The check object and its connection are made once and reused. An outcome with an empty message
// is silent; any other is logged as a database warning and shown as a critical message. Returns
// what start returns.
bool MainWindow::checkDatabase()
{
    if (!m_databaseCheck) {
        m_databaseCheck = new IntegrityCheck(this);
        connect(m_databaseCheck, &IntegrityCheck::finished, this,
                [this](const IntegrityCheck::Outcome &outcome) {
                    const QString message = outcome.message();
                    if (message.isEmpty())
                        return;
                    qCWarning(lcDb).noquote() << message;
                    m_ctx.messenger.message(message, titleApp(), MessageIcon::Critical);
                });
    }
    return m_databaseCheck->start(m_ctx.db, m_ctx.clock.now());
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // m_painted stays true for the window's life, so firstPainted is emitted at most once.
    if (m_painted)
        return;
    m_painted = true;
    // After the children have painted and the whole window has gone to the screen.
    QTimer::singleShot(0, this, [this] {
        Q_EMIT firstPainted();
        if (m_checkAfterFirstPaint)
            checkDatabase();
    });
}

void MainWindow::showLogin()
{
    m_login->open();
    // The entry panel is cleared for the next user, building the working panels first if they do
    // not exist yet.
    visitorEntryPanel()->clearForLogin();
}

// After a login, in order: the menus follow the new session, the entry panel opens for the user's
// role and provisional settings are cached. The sender takes the user's name before sending, an
// administrator's session anonymises old visits, and the invitation reader learns that a session
// began.
void MainWindow::onLoggedIn()
{
    applyMenuState();
    visitorEntryPanel()->openAfterLogin(m_ctx.session.isAdministrator());
    ProvisionalCommands(m_ctx).cacheOnDesk();
    m_provisionalSender->setUser(m_ctx.session.userName);
    m_provisionalSender->sendNow();
    if (m_ctx.session.isAdministrator())
        RetentionCommands(m_ctx, this).anonymiseAtSessionStart();
    m_invitations->sessionStarted();
}

void MainWindow::logoff()
{
    // The user leaves whatever happens; a logoff the trail could not take is told in the log.
    if (m_ctx.session.loggedIn) {
        // Only a session that was logged in records a logoff. A failure is logged as a session
        // warning and does not stop the logoff.
        if (const DbStatus recorded = LoginGate::recordLogoff(m_ctx.db, LoginGate::localDeskName(),
                                                              m_ctx.session.userName);
            !recorded.ok())
            qCWarning(lcSession).noquote() << "the logoff of" << m_ctx.session.userName
                                           << "is not in the audit trail:" << recorded.error.text();
    }
    // The session ends even when the recording failed, before the menus are re-applied and every
    // panel is hidden.
    m_ctx.session.loggedIn = false;
    m_invitations->sessionEnded();
    // Deciding on invitations needs someone logged in.
    if (auto *undecided =
            findChild<UndecidedInvitationsWindow *>(QString(), Qt::FindDirectChildrenOnly))
        undecided->close();
    applyMenuState();
    m_host->hideAll();
    // The search's own connection is not kept for a desk nobody is logged in to; a result
    // still on screen declares its search again on a new one when it is scrolled.
    SearchConnection::close(m_ctx.db);
}

void MainWindow::showUndecidedInvitations()
{
    buildWorkingPanels();
    // Building first makes sure m_visitMailer exists. The unique connection keeps a reopened
    // window from being connected to the mailer twice.
    connect(openUndecidedInvitations(m_ctx, *m_mailPassword, this),
            &UndecidedInvitationsWindow::visitsAnnounced, m_visitMailer,
            &VisitMailer::inviteVisitors, Qt::UniqueConnection);
}

void MainWindow::showHelp() { HelpWindow::showHelp(this, m_ctx.settings, m_ctx.messenger); }

void MainWindow::askAndBackUp()
{
    // A database that is not copied to a file goes straight to backUpTo with an empty path, which
    // reports the backup's own answer instead of asking for a file.
    if (!DatabaseBackup::copiesToFile(m_ctx.db)) {
        backUpTo(QString());
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggestion is kest-yyyy-MM-dd.sqlite in the user's documents folder, dated by the desk's
    // clock. A cancelled dialog gives an empty path, and nothing is done.
    const QString suggested =
        QDir(folder).filePath(QStringLiteral("kest-%1.sqlite")
                                  .arg(m_ctx.clock.today().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path =
        FileDialogs::saveFileName(this, tr("Back up database"), suggested,
                                  tr("SQLite databases (*.sqlite *.db);;All files (*)"));
    if (!path.isEmpty())
        backUpTo(path);
}

void MainWindow::markEndOfDay()
{
    const auto at = EndOfDay::timeOf(m_ctx.settings);
    // With no end-of-day time in the settings, nothing is marked.
    if (!at)
        return;
    const auto marked =
        EndOfDay(m_ctx.db, m_ctx.session.userName).markOpenPasses(m_ctx.clock.now(), *at);
    if (marked.ok()) {
        m_endOfDayFailing = false;
        return;
    }
    // Only the first failure in a run is shown. Three failing ticks in a row give one message; a
    // success clears the flag, so a later failure is shown again.
    if (m_endOfDayFailing)
        return;
    m_endOfDayFailing = true;
    m_ctx.messenger.message(marked.error.text(), titleApp(), MessageIcon::Critical);
}

bool MainWindow::backUpTo(const QString &path)
{
    // The backup runs on this thread. The wait cursor covers it and is restored before any message
    // is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DatabaseBackup::Result result = DatabaseBackup::backUp(m_ctx.session, m_ctx.db, path);
    QApplication::restoreOverrideCursor();
    // A failure is shown as critical and a success shows the result's text. A ServerTools refusal
    // shows the advice for the database's location; any other refusal shows nothing.
    if (result.failed()) {
        m_ctx.messenger.message(result.error.text(), titleApp(), MessageIcon::Critical);
    } else if (!result.refused()) {
        m_ctx.messenger.message(result.value, titleApp(), MessageIcon::Information);
    } else if (*result.refusal == BackupRefusal::ServerTools) {
        m_ctx.messenger.message(
            DatabaseBackup::serverToolsAdvice(DatabaseBackup::locationOf(m_ctx.db)), titleApp(),
            MessageIcon::Information);
    }
    return result.ok();
}

void MainWindow::saveWindowLayout()
{
    m_ctx.settings.setValue(kGeometryKey, saveGeometry());
    // sync writes the settings at once rather than waiting for a later flush.
    m_ctx.settings.sync();
}

void MainWindow::restoreWindowLayout()
{
    const QByteArray geometry = m_ctx.settings.value(kGeometryKey).toByteArray();
    // With nothing stored, the window keeps the size set in the constructor; either way it is then
    // fitted to its screen.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    fitToScreen();
}

void MainWindow::fitToScreen()
{
    const QScreen *screen = this->screen();
    // A window with no screen, or one that is maximised or full screen, is left as it is.
    if (!screen || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return; // the screen itself gives the size
    const QRect area = screen->availableGeometry();
    // Before the window manager has framed the window its frame is unknown: room is left for a
    // title bar and borders.
    const QRect frame = frameGeometry();
    // Once the window is framed, the margins are the real frame widths on each side. Until then
    // frame and geometry match, and kFrameAllowance is used.
    const QMargins margins = frame != geometry()
        ? QMargins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                   frame.right() - geometry().right(), frame.bottom() - geometry().bottom())
        : kFrameAllowance;
    // Example: for an available area of 1920 by 1040 at the origin and an unframed window, the
    // room runs from (4, 32) to (1915, 1035), which is 1912 by 1004. A 1100 by 760 window at (900,
    // 400) keeps its size; its right edge is pulled from 1999 to 1915 and its bottom from 1159 to
    // 1035, so it moves to (816, 276).
    const QRect room = area.marginsRemoved(margins);
    QRect fitted = geometry();
    // The size shrinks to the room but never below the minimum size. A window still larger than
    // the room has its left and top kept inside by the last two moves, which run after the right
    // and bottom ones.
    fitted.setSize(fitted.size().boundedTo(room.size()).expandedTo(minimumSize()));
    // Inside the room: pushed back from the right and bottom edges, then from the left and top.
    fitted.moveRight(std::min(fitted.right(), room.right()));
    fitted.moveBottom(std::min(fitted.bottom(), room.bottom()));
    fitted.moveLeft(std::max(fitted.left(), room.left()));
    fitted.moveTop(std::max(fitted.top(), room.top()));
    // setGeometry runs only when the window moved or shrank.
    if (fitted != geometry())
        setGeometry(fitted);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saved on every close, before the base class handles the event.
    saveWindowLayout();
    QMainWindow::closeEvent(event);
}

} // namespace kest
