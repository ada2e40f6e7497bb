// The login panel, the menus it unlocks, the two user administration panels and the
// first-start dialog, with their messages, focus and what they store.
#include "LegacyUsers.h"
#include "app/MainWindow.h"
#include "desk/PanelHost.h"
#include "desk/Titles.h"
#include "session/AdministratorPasswordDialog.h"
#include "session/LoginPanel.h"
#include "session/ModifyUserPanel.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "session/UserCreationPanel.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class SessionPanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void login_data();
    void login();
    void enterInThePasswordLogsIn();
    void tabLeavesTheUserIdForThePassword();
    void administratorStartsInTheVisitorFirstName();
    void userAdministrationOnlyForTheAdministrator_data();
    void userAdministrationOnlyForTheAdministrator();
    void createUser_data();
    void createUser();
    void createUserPasswordField();
    void enteringThePasswordNeedsAUserNameFirst();
    void modifyIsArmedByTheFirstModify();
    void modifyRefusesEmptyFieldsAndLocksTheList();
    void modifyOfAnUnknownUserSaysSo();
    void failuresReportTheRealErrorAndChangeNothing();
    void deleteUser_data();
    void deleteUser();
    void panelsStoreOnlyHashes();
    void administratorPasswordDialog_data();
    void administratorPasswordDialog();
};

namespace {

// A desk with its main window, started, shown and active, holding three users: CHIEF
// (hashed "chief1234"), DESK (old scrambled "desk99") and NOPASS (NULL password).
struct Desk
{
    // Members are built in declaration order; the window needs the desk's context, so desk must
    // come first.
    TestDesk desk;
    MainWindow window{desk.ctx};

    bool prepare()
    {
        // CHIEF goes through the accounts store and so gets a hash, while DESK and NOPASS are
        // written straight into the table, one with an old scrambled value and one with none.
        UserAccounts accounts(desk.ctx.db, scrambleKey(desk.settings));
        if (!accounts.createUser(QStringLiteral("CHIEF"), QStringLiteral("chief1234")).ok()
            || !insertUser(desk.database, QStringLiteral("DESK"), legacyDeskPassword())
            || !insertUser(desk.database, QStringLiteral("NOPASS"),
                           QVariant(QMetaType::fromType<QString>())))
            return false;
        // Start-up runs in two steps before showing. The window is then made active and waited
        // for, because the focus and key tests rely on an active window.
        window.startUp();
        window.finishStartUp();
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    LoginPanel *login() const { return window.loginPanel(); }
    // Opens the login panel through its menu, fills both fields and logs in; the result is read
    // from the session, not from the panel.
    bool logIn(const QString &name, const QString &password)
    {
        window.action(QStringLiteral("LoginMenu"))->trigger();
        login()->userIdField()->setText(name);
        login()->passwordField()->setText(password);
        login()->login();
        return desk.ctx.session.loggedIn;
    }
    // Ready, logged in as the administrator, with the panel of `menu` open.
    bool adminOpens(const char *menu)
    {
        // Any failed step returns false, so the caller's QVERIFY stops the test before the menu is
        // triggered.
        if (!prepare() || !logIn(QStringLiteral("CHIEF"), QStringLiteral("chief1234")))
            return false;
        window.action(QString::fromLatin1(menu))->trigger();
        return true;
    }
    // Names in the modify panel's combo box, in the order it lists them.
    QStringList userList() const
    {
        QComboBox *list = window.modifyUserPanel()->userList();
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        return names;
    }
};

// Makes the database refuse every change and deletion of a user row.
bool refuseUserChanges(const TestDatabase &database)
{
    // SQLite triggers raise an abort, while the other backend needs a plpgsql function and one
    // trigger for both update and delete. Both carry the text "changes refused", which the failure
    // test looks for in the shown message.
    if (database.backend() == Backend::SQLite)
        return database.exec(QStringLiteral("create trigger refuse_update before update on login "
                                            "begin select raise(abort, 'changes refused'); end"))
            && database.exec(QStringLiteral("create trigger refuse_delete before delete on login "
                                            "begin select raise(abort, 'changes refused'); end"));
    return database.exec(QStringLiteral("create function refuse() returns trigger language plpgsql "
                                        "as $$ begin raise exception 'changes refused'; end $$"))
        && database.exec(QStringLiteral("create trigger refuse before update or delete on login "
                                        "for each row execute function refuse()"));
}

} // namespace

// Each row gives what is typed, the one error message expected (empty for success), the field that
// must get focus afterwards (empty when not checked) and the user name the session must hold.
void SessionPanelsTest::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: the login succeeds
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("sessionName");
    // The two texts differ only in the exclamation mark: an unknown user gets none, while a wrong
    // password for a known user gets it, including a user with a NULL stored password.
    const QString check = QStringLiteral("Check the User Name/Password");
    const QString checkBang = QStringLiteral("Check the User Name/Password!");
    // A user name of blanks counts as not given, and focus goes back to the user id field.
    QTest::newRow("no user name") << QStringLiteral("   ") << QStringLiteral("chief1234")
                                  << QStringLiteral("User Name Not Specified!")
                                  << QStringLiteral("txtLoginUserId") << QString();
    // A password of blanks counts as not given too, with focus on the password field.
    QTest::newRow("blank password") << QStringLiteral("CHIEF") << QStringLiteral("   ")
                                    << QStringLiteral("Password Not Specified!")
                                    << QStringLiteral("txtLoginPassword") << QString();
    // The name is trimmed and matched without regard to case, and the session holds the stored
    // spelling.
    QTest::newRow("admin name trimmed and in lower case")
        << QStringLiteral(" chief ") << QStringLiteral("chief1234") << QString() << QString()
        << QStringLiteral("CHIEF");
    // The password itself is not trimmed, so one trailing blank makes it wrong.
    QTest::newRow("trailing blank in the password")
        << QStringLiteral("CHIEF") << QStringLiteral("chief1234 ") << checkBang << QString()
        << QString();
    QTest::newRow("unknown user") << QStringLiteral("NOBODY") << QStringLiteral("chief1234")
                                  << check << QString() << QString();
    QTest::newRow("wrong password") << QStringLiteral("CHIEF") << QStringLiteral("chief4321")
                                    << checkBang << QString() << QString();
    QTest::newRow("NULL stored password") << QStringLiteral("NOPASS") << QStringLiteral("anything")
                                          << checkBang << QString() << QString();
    // The old scrambled row still logs in, here by its lower-case name.
    QTest::newRow("old scrambled row") << QStringLiteral("desk") << QStringLiteral("desk99")
                                       << QString() << QString() << QStringLiteral("DESK");
}

void SessionPanelsTest::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, sessionName);
    Desk d;
    QVERIFY(d.prepare());
    QSignalSpy loggedIn(d.login(), &LoginPanel::loggedIn);
    d.login()->userIdField()->setText(name);
    d.login()->passwordField()->setText(password);
    d.login()->login();

    // On failure exactly one critical message is shown, no loggedIn signal is sent, and the menus
    // and panel stay as they were before the try.
    if (!message.isEmpty()) {
        QCOMPARE(d.desk.messenger.texts(), QStringList{message});
        // The title keeps its trailing blank, and the comparison is exact.
        QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
        QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Critical);
        if (!focus.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(!d.desk.ctx.session.loggedIn);
        QVERIFY(d.window.action(QStringLiteral("LoginMenu"))->isEnabled());
        QVERIFY(!d.window.action(QStringLiteral("LogoffMenu"))->isEnabled());
        QVERIFY(d.login()->isVisible());
        return;
    }
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
    QCOMPARE(loggedIn.count(), 1);
    QVERIFY(d.desk.ctx.session.loggedIn);
    QCOMPARE(d.desk.ctx.session.userName, sessionName);
    // Nothing keeps the typed password.
    QVERIFY(d.login()->passwordField()->text().isEmpty());
    QVERIFY(!d.login()->isVisible());
    // After login the host shows the visitor panel, named "frmVistManagementSys".
    QCOMPARE(d.window.host()->current()->objectName(), QStringLiteral("frmVistManagementSys"));
    QVERIFY(!d.window.action(QStringLiteral("LoginMenu"))->isEnabled());
    QVERIFY(d.window.action(QStringLiteral("LogoffMenu"))->isEnabled());
    // The logged-in user's password is a hash now, whatever it was before.
    QVERIFY(PasswordHash::isHash(storedPassword(d.desk.database, sessionName).toString()));
}

void SessionPanelsTest::enterInThePasswordLogsIn()
{
    Desk d;
    QVERIFY(d.prepare());
    QLineEdit *name = d.login()->userIdField();
    QLineEdit *password = d.login()->passwordField();
    // Focus starts in the user id field once the window is active.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    typeKeys(&d.window, QStringLiteral("de2sk"));
    // The user id field takes letters only, so the digit typed in the middle is dropped.
    QCOMPARE(name->text(), QStringLiteral("desk")); // letters only
    // Enter in the user id only moves focus on; it does not try to log in.
    pressEnter(&d.window);
    QTRY_COMPARE(QApplication::focusWidget(), password);
    typeKeys(&d.window, QStringLiteral("desk99"));
    // Enter in the password field logs in, and the lower-case name is matched to DESK.
    pressEnter(&d.window);
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
    QVERIFY(d.desk.ctx.session.loggedIn);
    QCOMPARE(d.desk.ctx.session.userName, QStringLiteral("DESK"));
}

void SessionPanelsTest::tabLeavesTheUserIdForThePassword()
{
    Desk d;
    QVERIFY(d.prepare());
    QLineEdit *name = d.login()->userIdField();
    QLineEdit *password = d.login()->passwordField();
    QTRY_COMPARE(QApplication::focusWidget(), name);
    typeKeys(&d.window, QStringLiteral("CHIEF"));
    // Tab moves from the user id to the password, and the checks below show the typing landed
    // where the focus was.
    pressTab(&d.window);
    QCOMPARE(QApplication::focusWidget(), password);
    typeKeys(&d.window, QStringLiteral("chief1234"));
    // The password went into the password field, never into the user id in clear text.
    QCOMPARE(name->text(), QStringLiteral("CHIEF"));
    QCOMPARE(password->text(), QStringLiteral("chief1234"));
    // Shift+Tab and Tab move between the two fields without clearing them, so the Enter after them
    // logs in with what was already typed.
    pressShiftTab(&d.window);
    QCOMPARE(QApplication::focusWidget(), name);
    pressTab(&d.window);
    pressEnter(&d.window);
    QVERIFY(d.desk.ctx.session.loggedIn);
    QCOMPARE(d.desk.ctx.session.userName, QStringLiteral("CHIEF"));
}

void SessionPanelsTest::administratorStartsInTheVisitorFirstName()
{
    Desk d;
    QVERIFY(d.prepare());
    QLineEdit *password = d.login()->passwordField();
    d.login()->userIdField()->setText(QStringLiteral("chief"));
    // The click puts focus straight into the password field, while the user id is set from code.
    clickInto(password);
    typeKeys(&d.window, QStringLiteral("chief1234"));
    // The Enter that logs in is released where the focus went: the visitor's first name,
    // which must not take it as its own Enter and move on.
    keyDown(&d.window, Qt::Key_Return);
    // The login happens on the key press itself, before the release.
    QVERIFY(d.desk.ctx.session.loggedIn);
    keyUp(&d.window, Qt::Key_Return);
    // After the release, focus must still be on the first name and not moved past it.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtVisitorFirstName"));
}

// One row logs in as the administrator and one as an ordinary user; admin says whether the two
// user administration items must be enabled.
void SessionPanelsTest::userAdministrationOnlyForTheAdministrator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator")
        << QStringLiteral("chief") << QStringLiteral("chief1234") << true;
    QTest::newRow("desk user") << QStringLiteral("DESK") << QStringLiteral("desk99") << false;
}

void SessionPanelsTest::userAdministrationOnlyForTheAdministrator()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, admin);
    Desk d;
    QVERIFY(d.prepare());
    const QStringList userAdmin{QStringLiteral("AdminCreateUser"),
                                QStringLiteral("AdminDelModUser")};
    // Before any login both items are disabled.
    for (const QString &item : userAdmin)
        QVERIFY(!d.window.action(item)->isEnabled());

    QVERIFY(d.logIn(name, password));
    for (const QString &item : userAdmin)
        QCOMPARE(d.window.action(item)->isEnabled(), admin);
    // The rest of the administration menu is every user's.
    QVERIFY(d.window.action(QStringLiteral("AdminMenu"))->isEnabled());
    QVERIFY(d.window.action(QStringLiteral("ToolsEmployeeMasterEntry"))->isEnabled());

    // Even when asked directly, the panels open for the administrator only.
    d.window.userCreationPanel()->open();
    QCOMPARE(d.window.userCreationPanel()->isVisible(), admin);
    d.window.modifyUserPanel()->open();
    QCOMPARE(d.window.modifyUserPanel()->isVisible(), admin);

    // Logging off disables the user items and the whole administration menu again.
    d.window.action(QStringLiteral("LogoffMenu"))->trigger();
    for (const QString &item : userAdmin)
        QVERIFY(!d.window.action(item)->isEnabled());
    QVERIFY(!d.window.action(QStringLiteral("AdminMenu"))->isEnabled());
}

// Rows give the name and password typed, the one message expected, the field that must get focus
// (empty when not checked) and whether a user must be created.
void SessionPanelsTest::createUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("created");
    // The texts, spelling slips included, are compared exactly with what the panel shows, so they
    // must match character for character.
    const QString badName =
        QStringLiteral("Please Enter the User Name in between 4 - 10 Charcters!");
    const QString badPassword =
        QStringLiteral("Please Enter the Password in between 4 - 12 Characters!");
    const QString exists = QStringLiteral("This user is already Exist Please Select other name!");
    // Names must have 4 to 10 characters and passwords 4 to 12; the rows test just outside the
    // limits and exactly at the upper ones.
    QTest::newRow("name of 3") << QStringLiteral("abc") << QStringLiteral("gate1") << badName
                               << QString() << false;
    QTest::newRow("name of 11") << QStringLiteral("abcdefghijk") << QStringLiteral("gate1")
                                << badName << QString() << false;
    QTest::newRow("password of 3") << QStringLiteral("Guard") << QStringLiteral("abc")
                                   << badPassword << QStringLiteral("txtPassword") << false;
    QTest::newRow("no password") << QStringLiteral("Guard") << QString() << badPassword
                                 << QStringLiteral("txtPassword") << false;
    QTest::newRow("new user") << QStringLiteral("Guard") << QStringLiteral("gate1")
                              << QStringLiteral("User is created") << QString() << true;
    QTest::newRow("name of 10, password of 12")
        << QStringLiteral("abcdefghij") << QStringLiteral("abcdefgh1234")
        << QStringLiteral("User is created") << QString() << true;
    // An existing name is found without regard to case or a trailing blank, and focus returns to
    // the user name field.
    QTest::newRow("existing name in other case")
        << QStringLiteral("desk") << QStringLiteral("gate1") << exists
        << QStringLiteral("txtUserName") << false;
    QTest::newRow("existing name with trailing blank")
        << QStringLiteral("CHIEF ") << QStringLiteral("gate1") << exists
        << QStringLiteral("txtUserName") << false;
}

void SessionPanelsTest::createUser()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, created);
    Desk d;
    QVERIFY(d.adminOpens("AdminCreateUser"));
    UserCreationPanel *panel = d.window.userCreationPanel();
    QVERIFY(panel->isVisible());
    panel->userNameField()->setText(name);
    panel->passwordField()->setText(password);
    // The table is read before saving, so a refused entry can be shown to change nothing.
    const auto before =
        d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login"));
    // Messages left from the login are dropped, so only the save's own message is compared.
    d.desk.messenger.clear();

    // Every outcome, success or refusal, shows exactly one message with the title "KEST" and no
    // icon.
    d.window.findChild<QPushButton *>(QStringLiteral("cmdUserCreationSave"))->click();
    QCOMPARE(d.desk.messenger.texts(), QStringList{message});
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST"));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::None);
    if (!focus.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    if (!created) {
        QCOMPARE(d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login")),
                 before);
        // A refused entry keeps the typed name for correction.
        QCOMPARE(panel->userNameField()->text(), name);
        return;
    }
    QVERIFY(panel->userNameField()->text().isEmpty());
    QVERIFY(panel->passwordField()->text().isEmpty());
    // Stored as typed, with a hash of the password.
    const QVariant stored = storedPassword(d.desk.database, name);
    QVERIFY(PasswordHash::verify(stored.toString(), password));
    // The new user can log in, here with the name in capitals.
    QVERIFY(d.logIn(name.toUpper(), password));
}

void SessionPanelsTest::createUserPasswordField()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminCreateUser"));
    UserCreationPanel *panel = d.window.userCreationPanel();
    // The field masks what is typed.
    QCOMPARE(panel->passwordField()->echoMode(), QLineEdit::Password);
    panel->userNameField()->setText(QStringLiteral("Guard"));
    clickInto(panel->passwordField());
    // "Ab c1-x" arrives as "bc1-x": the capital letter and the blank are kept out, while digits
    // and the hyphen get in.
    typeKeys(&d.window, QStringLiteral("Ab c1-x"));
    QCOMPARE(panel->passwordField()->text(), QStringLiteral("bc1-x"));
    // Backspace removes nothing from this field.
    pressKey(&d.window, Qt::Key_Backspace);
    QCOMPARE(panel->passwordField()->text(), QStringLiteral("bc1-x"));
    // The field stops at 12 characters. Five are already there, so only seven of the eight digits
    // get in.
    typeKeys(&d.window, QStringLiteral("12345678"));
    QCOMPARE(panel->passwordField()->text(), QStringLiteral("bc1-x1234567"));
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void SessionPanelsTest::enteringThePasswordNeedsAUserNameFirst()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminCreateUser"));
    UserCreationPanel *panel = d.window.userCreationPanel();
    clickInto(panel->userNameField());
    // Three letters are one short of the minimum, so Enter shows the message and keeps focus in
    // the name field.
    typeKeys(&d.window, QStringLiteral("abc"));
    pressEnter(&d.window);
    QTRY_COMPARE(
        d.desk.messenger.texts(),
        QStringList{QStringLiteral("Please Enter the miminum 4 character long user name")});
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST"));
    QTRY_COMPARE(QApplication::focusWidget(), panel->userNameField());

    d.desk.messenger.clear();
    // A fourth letter is enough, and Enter then moves focus to the password.
    typeKeys(&d.window, QStringLiteral("d"));
    pressEnter(&d.window);
    QTRY_COMPARE(QApplication::focusWidget(), panel->passwordField());
    // Pending events are run so that a message queued by that Enter would appear before the check
    // for none.
    QCoreApplication::processEvents();
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void SessionPanelsTest::modifyIsArmedByTheFirstModify()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminDelModUser"));
    ModifyUserPanel *panel = d.window.modifyUserPanel();
    QVERIFY(panel->isVisible());
    // The list holds the three users in order, so it was filled from the table when the panel
    // opened.
    QCOMPARE(
        d.userList(),
        (QStringList{QStringLiteral("CHIEF"), QStringLiteral("DESK"), QStringLiteral("NOPASS")}));
    d.desk.messenger.clear();

    const auto fill = [&] {
        panel->userList()->setEditText(QStringLiteral("DESK"));
        panel->newPasswordField()->setText(QStringLiteral("newdesk"));
    };
    // The first Modify of the run only readies the panel.
    fill();
    panel->findChild<QPushButton *>(QStringLiteral("cmdUserModify"))->click();
    // No message, cleared fields and DESK's old scrambled value still stored show that the first
    // press changed nothing.
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QVERIFY(panel->isModifyArmed());
    QVERIFY(panel->userList()->currentText().isEmpty());
    QVERIFY(panel->newPasswordField()->text().isEmpty());
    QCOMPARE(storedPassword(d.desk.database, QStringLiteral("DESK")).toString(),
             legacyDeskPassword());

    fill();
    panel->findChild<QPushButton *>(QStringLiteral("cmdUserModify"))->click();
    // The second press with the same input updates the row and shows an information message.
    QCOMPARE(d.desk.messenger.texts(), QStringList{QStringLiteral("Record Updated Successfully")});
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    QVERIFY(!panel->isUserListLocked());
    QVERIFY(panel->userList()->currentText().isEmpty());
    QVERIFY(panel->newPasswordField()->text().isEmpty());
    // The list still holds all three users after the update.
    QCOMPARE(d.userList().size(), 3);
    // firstUnhashedPassword now finds nothing, so DESK's row holds a hash.
    QCOMPARE(firstUnhashedPassword(d.desk.database), QString());

    d.window.action(QStringLiteral("LogoffMenu"))->trigger();
    // Only the new password opens DESK's account.
    QVERIFY(!d.logIn(QStringLiteral("DESK"), QStringLiteral("desk99")));
    QVERIFY(d.logIn(QStringLiteral("DESK"), QStringLiteral("newdesk")));
}

void SessionPanelsTest::modifyRefusesEmptyFieldsAndLocksTheList()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminDelModUser"));
    ModifyUserPanel *panel = d.window.modifyUserPanel();
    panel->modify(); // arms
    d.desk.messenger.clear();

    // With both fields empty the name is refused first, and the list is locked.
    panel->modify();
    QCOMPARE(d.desk.messenger.texts(), QStringList{QStringLiteral("Not a valid Name Entry")});
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    QVERIFY(panel->isUserListLocked());

    // A locked list takes no typing.
    clickInto(panel->userList());
    QCOMPARE(QApplication::focusWidget(), panel->userList());
    // Typing and the Down key both leave the locked list empty.
    typeKeys(&d.window, QStringLiteral("abc"));
    QVERIFY(panel->userList()->currentText().isEmpty());
    pressKey(&d.window, Qt::Key_Down);
    QVERIFY(panel->userList()->currentText().isEmpty());

    // After Refresh the list is unlocked, and typing lands in it again.
    panel->findChild<QPushButton *>(QStringLiteral("cmdUserRefresh"))->click();
    QVERIFY(!panel->isUserListLocked());
    typeKeys(&d.window, QStringLiteral("DESK"));
    QCOMPARE(panel->userList()->currentText(), QStringLiteral("DESK"));
    // Enter in the list moves focus to the new password field.
    pressEnter(&d.window);
    QTRY_COMPARE(QApplication::focusWidget(), panel->newPasswordField());

    d.desk.messenger.clear();
    // With a name but no password the password is refused, the list is locked again with DESK
    // kept, and the stored value is unchanged.
    panel->modify();
    QCOMPARE(d.desk.messenger.texts(), QStringList{QStringLiteral("Not a valid Password Entry")});
    QVERIFY(panel->isUserListLocked());
    QCOMPARE(panel->userList()->currentText(), QStringLiteral("DESK"));
    QCOMPARE(storedPassword(d.desk.database, QStringLiteral("DESK")).toString(),
             legacyDeskPassword());
}

void SessionPanelsTest::modifyOfAnUnknownUserSaysSo()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminDelModUser"));
    ModifyUserPanel *panel = d.window.modifyUserPanel();
    // Arms the panel, so the next press acts.
    panel->modify();
    const auto before =
        d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login"));
    panel->userList()->setEditText(QStringLiteral("NOBODY"));
    panel->newPasswordField()->setText(QStringLiteral("secret"));
    // An unknown name is refused with its own message, nothing is written, and the list is not
    // locked.
    panel->modify();
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("The User you want to modify, does not exist!")});
    QCOMPARE(d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login")), before);
    QVERIFY(!panel->isUserListLocked());
}

void SessionPanelsTest::failuresReportTheRealErrorAndChangeNothing()
{
    Desk d;
    QVERIFY(d.adminOpens("AdminDelModUser"));
    ModifyUserPanel *panel = d.window.modifyUserPanel();
    // Arms the panel before the triggers go in, so the next press tries to write.
    panel->modify();
    QVERIFY(refuseUserChanges(d.desk.database));
    const auto before =
        d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login"));

    d.desk.messenger.clear();
    panel->userList()->setEditText(QStringLiteral("DESK"));
    panel->newPasswordField()->setText(QStringLiteral("newdesk"));
    // The update fails inside the database. The one message must carry the database's text rather
    // than a message about a duplicate user, and the table stays as it was.
    panel->modify();
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY2(d.desk.messenger.lastText().contains(QLatin1String("changes refused")),
             qPrintable(d.desk.messenger.lastText()));
    QVERIFY(!d.desk.messenger.lastText().contains(QLatin1String("User already exists")));
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    QCOMPARE(d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login")), before);

    d.desk.messenger.clear();
    panel->refresh();
    panel->userList()->setEditText(QStringLiteral("DESK"));
    panel->newPasswordField()->setText(QStringLiteral("desk99"));
    // The delete gives DESK's right old password, so it gets past the panel's checks to the
    // database, where the trigger refuses it.
    panel->deleteUser();
    // A database failure is named as one, not as a user still connected.
    QVERIFY2(
        d.desk.messenger.lastText().startsWith(QLatin1String("The user could not be deleted: "))
            && d.desk.messenger.lastText().contains(QLatin1String("changes refused")),
        qPrintable(d.desk.messenger.lastText()));
    // The delete failure is critical, unlike the information icon of the modify failure.
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Critical);
    QCOMPARE(d.desk.database.rows(QStringLiteral("select user_name, user_pwd from login")), before);
}

// Rows give the typed name and password, the reply to the confirmation question, the messages
// expected in order, whether DESK must be gone and whether both fields must be cleared.
void SessionPanelsTest::deleteUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("fieldsCleared");
    const QString question = QStringLiteral("Are you sure you want to delete this user ?");
    // The administrator cannot be deleted, even named in lower case with blanks; the message keeps
    // its leading blank.
    QTest::newRow("administrator in lower case with blanks")
        << QStringLiteral(" chief ") << QStringLiteral("chief1234") << true
        << QStringList{QStringLiteral(" Chief cannot be deleted !")} << false << false;
    QTest::newRow("blank user") << QString() << QStringLiteral("x") << true
                                << QStringList{QStringLiteral("Blank User can not be deleted!")}
                                << false << false;
    // An unknown name and a wrong password both clear the fields, but the wrong password shows no
    // message at all.
    QTest::newRow("unknown user") << QStringLiteral("NOBODY") << QStringLiteral("x") << true
                                  << QStringList{QStringLiteral(
                                         "The User you want to delete, does not exist!")}
                                  << false << true;
    QTest::newRow("wrong password deletes nothing, silently")
        << QStringLiteral("DESK") << QStringLiteral("desk98") << true << QStringList{} << false
        << true;
    // The question comes only after the password matches; answering No deletes nothing and keeps
    // the fields.
    QTest::newRow("own password, answered No") << QStringLiteral("desk") << QStringLiteral("desk99")
                                               << false << QStringList{question} << false << false;
    QTest::newRow("own password, answered Yes")
        << QStringLiteral("DESK") << QStringLiteral("desk99") << true
        << QStringList{question, QStringLiteral("! User Deleted !")} << true << true;
}

void SessionPanelsTest::deleteUser()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    QFETCH(bool, fieldsCleared);
    Desk d;
    QVERIFY(d.adminOpens("AdminDelModUser"));
    ModifyUserPanel *panel = d.window.modifyUserPanel();
    d.desk.messenger.clear();
    // The recorder gives this answer to the next question it is asked.
    d.desk.messenger.answers = {answer};

    panel->userList()->setEditText(name);
    panel->newPasswordField()->setText(password);
    panel->findChild<QPushButton *>(QStringLiteral("cmdUserDelete"))->click();
    QCOMPARE(d.desk.messenger.texts(), messages);
    // Every box has the versioned title. A question carries the question icon, a message starting
    // "The User" has no icon, and any other message has the information icon.
    for (const auto &box : std::as_const(d.desk.messenger.shown)) {
        QCOMPARE(box.title, QStringLiteral("KEST Ver 1.1 "));
        const MessageIcon icon = box.question                ? MessageIcon::Question
            : box.text.startsWith(QLatin1String("The User")) ? MessageIcon::None
                                                             : MessageIcon::Information;
        QCOMPARE(box.icon, icon);
    }
    // DESK still has a stored password exactly when it was not deleted, and CHIEF always remains.
    QCOMPARE(storedPassword(d.desk.database, QStringLiteral("DESK")).isValid(), !deleted);
    QCOMPARE(storedPassword(d.desk.database, QStringLiteral("CHIEF")).isValid(), true);
    QCOMPARE(d.userList().contains(QStringLiteral("DESK")), !deleted);
    // A blank name leaves the list text empty even though the fields are not cleared.
    QCOMPARE(panel->userList()->currentText().isEmpty(), fieldsCleared || name.isEmpty());
    QCOMPARE(panel->newPasswordField()->text().isEmpty(), fieldsCleared);
}

void SessionPanelsTest::panelsStoreOnlyHashes()
{
    Desk d;
    QVERIFY(d.prepare());
    // PORTER gets an old value scrambled with the built-in key, which only the modify below
    // rewrites.
    QVERIFY(
        insertUser(d.desk.database, QStringLiteral("PORTER"), scramble(QStringLiteral("door1"))));
    // Logging in as DESK rewrites its old row as a hash before the administrator logs in.
    QVERIFY(d.logIn(QStringLiteral("DESK"), QStringLiteral("desk99")));
    d.window.action(QStringLiteral("LogoffMenu"))->trigger();
    QVERIFY(d.logIn(QStringLiteral("CHIEF"), QStringLiteral("chief1234")));
    UserCreationPanel *creation = d.window.userCreationPanel();
    creation->open();
    creation->userNameField()->setText(QStringLiteral("Guard"));
    creation->passwordField()->setText(QStringLiteral("gate1"));
    creation->save();
    ModifyUserPanel *modify = d.window.modifyUserPanel();
    modify->open();
    // The first modify only arms the panel; the second changes PORTER's password.
    modify->modify();
    modify->userList()->setEditText(QStringLiteral("PORTER"));
    modify->newPasswordField()->setText(QStringLiteral("door2"));
    modify->modify();
    QCOMPARE(d.desk.messenger.texts(),
             (QStringList{QStringLiteral("User is created"),
                          QStringLiteral("Record Updated Successfully")}));

    QCOMPARE(firstUnhashedPassword(d.desk.database), QString());
    const auto rows = d.desk.database.rows(
        QStringLiteral("select user_pwd from login where user_pwd is not null"));
    // Four rows have a password (CHIEF, DESK, Guard and PORTER), while NOPASS stays NULL.
    QCOMPARE(rows.size(), 4);
    for (const QStringList &row : rows) {
        for (const QString &clear : {QStringLiteral("desk99"), QStringLiteral("gate1"),
                                     QStringLiteral("door2"), QStringLiteral("chief1234")}) {
            // No row may hold any of the clear passwords or their scrambled forms.
            QVERIFY(!row.at(0).contains(clear));
            QVERIFY(!row.at(0).contains(scramble(clear)));
        }
    }
}

// Rows give the password typed twice and the one message expected, empty when the dialog accepts.
void SessionPanelsTest::administratorPasswordDialog_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("3 characters") << QStringLiteral("abc") << QStringLiteral("abc")
                                  << QStringLiteral(
                                         "The password must have at least 4 characters.");
    // Four blanks would pass the length check, so blanks alone must be caught as an empty password
    // instead.
    QTest::newRow("only blanks") << QStringLiteral("    ") << QStringLiteral("    ")
                                 << QStringLiteral("The password is empty.");
    QTest::newRow("typed differently") << QStringLiteral("chief1234") << QStringLiteral("chief1243")
                                       << QStringLiteral("The two passwords are not the same.");
    // Four characters with a blank inside are accepted and returned as typed.
    QTest::newRow("4 characters, twice")
        << QStringLiteral("ab c") << QStringLiteral("ab c") << QString();
}

void SessionPanelsTest::administratorPasswordDialog()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    // The dialog runs on its own with its own recording messenger, without a desk or window.
    RecordingMessenger messenger;
    AdministratorPasswordDialog dialog(messenger);
    QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
    // The field masks input and takes at most 25 characters.
    QCOMPARE(dialog.passwordField()->maxLength(), 25);
    dialog.passwordField()->setText(first);
    dialog.repeatField()->setText(second);
    dialog.accept();
    if (message.isEmpty()) {
        QVERIFY(messenger.shown.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.password(), first);
        return;
    }
    QCOMPARE(messenger.texts(), QStringList{message});
    QCOMPARE(messenger.last().title, QStringLiteral("KEST"));
    // On a refusal one message titled "KEST" is shown, and the result stays Rejected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// QTEST_MAIN creates the full application object that the widgets need.
QTEST_MAIN(SessionPanelsTest)
#include "tst_sessionpanels.moc"
