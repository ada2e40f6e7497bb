// The desk users without a screen: login checks against hashed and old scrambled passwords,
// creating, changing and deleting users, the first start, and the set-password command.
#include "LegacyUsers.h"
#include "session/AdministratorSetup.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"
#include "session/SetPasswordCommand.h"
#include "session/UserAccounts.h"
#include "support/RecordingMessenger.h"
#include "support/TestDesk.h"

#include <QTextStream>
#include <QtTest>

using namespace kest;
using namespace kest::test;

Q_DECLARE_METATYPE(kest::UserAccounts::Login)
Q_DECLARE_METATYPE(kest::UserAccounts::Deletion)

class UserAccountsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void login_data();
    void login();
    void oldScrambledPasswordBecomesHashAtFirstLogin();
    void oldPasswordsFollowTheKeySetting();
    void createRefusesTheSameNameWhateverCaseAndBlanks_data();
    void createRefusesTheSameNameWhateverCaseAndBlanks();
    void changePasswordOnlyForExistingUsers();
    void failingChangeIsRolledBackAndReported();
    void deletion_data();
    void deletion();
    void administratorIsNeverDeleted();
    void setPasswordCreatesOrChanges();
    void firstStartAsksForTheAdministrator();
    void setPasswordCommand_data();
    void setPasswordCommand();
    void noPathWritesAClearOrScrambledPassword();
};

namespace {

struct Accounts
{
    TestDesk desk;
    UserAccounts accounts{desk.ctx.db, scrambleKey(desk.settings)};
};

enum class Stored { Hash, Scrambled, Null };

} // namespace

Q_DECLARE_METATYPE(Stored)

void UserAccountsTest::login_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<UserAccounts::Login>("outcome");
    using L = UserAccounts::Login;
    for (const auto &[form, label] :
         {std::pair{Stored::Hash, "hashed"}, std::pair{Stored::Scrambled, "old scrambled"}}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(label), QLatin1String(name))));
        };
        *row("exact name and password")
            << form << QStringLiteral("CHIEF") << QStringLiteral("chief1234") << L::LoggedIn;
        *row("admin name trimmed and in lower case")
            << form << QStringLiteral("  chief ") << QStringLiteral("chief1234") << L::LoggedIn;
        *row("trailing blank in the password")
            << form << QStringLiteral("CHIEF") << QStringLiteral("chief1234 ") << L::WrongPassword;
        *row("password in other case")
            << form << QStringLiteral("CHIEF") << QStringLiteral("CHIEF1234") << L::WrongPassword;
        *row("unknown user") << form << QStringLiteral("NOBODY") << QStringLiteral("chief1234")
                             << L::UnknownUser;
        *row("wrong password") << form << QStringLiteral("chief") << QStringLiteral("chief123")
                               << L::WrongPassword;
    }
    QTest::newRow("NULL stored password") << Stored::Null << QStringLiteral("CHIEF")
                                          << QStringLiteral("chief1234") << L::WrongPassword;
}

void UserAccountsTest::login()
{
    QFETCH(Stored, stored);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(UserAccounts::Login, outcome);
    Accounts a;
    const QVariant value = stored == Stored::Hash
        ? QVariant(PasswordHash::make(QStringLiteral("chief1234")))
        : stored == Stored::Scrambled ? QVariant(legacyChiefPassword())
                                      : QVariant(QMetaType::fromType<QString>());
    QVERIFY(insertUser(a.desk.database, QStringLiteral("CHIEF"), value));
    QVERIFY(insertUser(a.desk.database, QStringLiteral("DESK"), legacyDeskPassword()));

    const auto result = a.accounts.checkLogin(userName, password);
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QCOMPARE(result.value, outcome);
    // Only a successful login touches the stored password.
    if (outcome != UserAccounts::Login::LoggedIn) {
        QCOMPARE(storedPassword(a.desk.database, QStringLiteral("CHIEF")).isNull(), value.isNull());
        QCOMPARE(storedPassword(a.desk.database, QStringLiteral("CHIEF")).toString(),
                 value.toString());
    }
}

void UserAccountsTest::oldScrambledPasswordBecomesHashAtFirstLogin()
{
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("desk"), QStringLiteral("desk99")).value,
             UserAccounts::Login::LoggedIn);

    const QString stored = storedPassword(a.desk.database, QStringLiteral("DESK")).toString();
    QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
    QVERIFY(PasswordHash::verify(stored, QStringLiteral("desk99")));
    // The other old row is left as it was until its own login.
    QCOMPARE(storedPassword(a.desk.database, QStringLiteral("CHIEF")).toString(),
             legacyChiefPassword());

    // The hash now serves the next login, and a wrong password still fails.
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Login::LoggedIn);
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk98")).value,
             UserAccounts::Login::WrongPassword);
    QCOMPARE(storedPassword(a.desk.database, QStringLiteral("DESK")).toString(), stored);
}

void UserAccountsTest::oldPasswordsFollowTheKeySetting()
{
    TestDesk desk;
    const QString key = QStringLiteral("DifferentKeyText");
    QVERIFY(
        insertUser(desk.database, QStringLiteral("DESK"), scramble(QStringLiteral("desk99"), key)));
    UserAccounts usual(desk.ctx.db, scrambleKey(desk.settings));
    QCOMPARE(usual.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Login::WrongPassword);

    desk.settings.setValue(kScrambleKeySetting, key);
    UserAccounts configured(desk.ctx.db, scrambleKey(desk.settings));
    QCOMPARE(configured.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Login::LoggedIn);
}

void UserAccountsTest::createRefusesTheSameNameWhateverCaseAndBlanks_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("same name") << QStringLiteral("Guard");
    QTest::newRow("upper case") << QStringLiteral("GUARD");
    QTest::newRow("trailing blank") << QStringLiteral("guard ");
    QTest::newRow("leading blank") << QStringLiteral(" guard");
}

void UserAccountsTest::createRefusesTheSameNameWhateverCaseAndBlanks()
{
    QFETCH(QString, second);
    Accounts a;
    const auto first = a.accounts.createUser(QStringLiteral("Guard"), QStringLiteral("gate1"));
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    QCOMPARE(first.value, UserAccounts::Creation::Created);

    const auto again = a.accounts.createUser(second, QStringLiteral("other"));
    QVERIFY2(again.ok(), qPrintable(again.error.text()));
    QCOMPARE(again.value, UserAccounts::Creation::AlreadyExists);
    const auto rows = a.desk.database.rows(QStringLiteral("select user_name from login"));
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("Guard")}}));
    QVERIFY(
        PasswordHash::verify(storedPassword(a.desk.database, QStringLiteral("Guard")).toString(),
                             QStringLiteral("gate1")));
}

void UserAccountsTest::changePasswordOnlyForExistingUsers()
{
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    const auto changed = a.accounts.changePassword(QStringLiteral("desk"), QStringLiteral("new1"));
    QVERIFY2(changed.ok(), qPrintable(changed.error.text()));
    QCOMPARE(changed.value, UserAccounts::Change::Changed);
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("new1")).value,
             UserAccounts::Login::LoggedIn);
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Login::WrongPassword);

    const auto unknown = a.accounts.changePassword(QStringLiteral("NOBODY"), QStringLiteral("x"));
    QVERIFY(unknown.ok());
    QCOMPARE(unknown.value, UserAccounts::Change::UnknownUser);
    QCOMPARE(a.desk.database.scalar(QStringLiteral("select count(*) from login")).toInt(), 2);
}

void UserAccountsTest::failingChangeIsRolledBackAndReported()
{
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    // The database refuses every change of the table.
    if (a.desk.database.backend() == Backend::SQLite) {
        KEST_VERIFY_SQL(a.desk.database,
                        QStringLiteral("create trigger refuse before update on login "
                                       "begin select raise(abort, 'changes refused'); end"));
    } else {
        KEST_VERIFY_SQL(a.desk.database,
                        QStringLiteral("create function refuse() returns trigger language plpgsql "
                                       "as $$ begin raise exception 'changes refused'; end $$"));
        KEST_VERIFY_SQL(a.desk.database,
                        QStringLiteral("create trigger refuse before update on login "
                                       "for each row execute function refuse()"));
    }
    const auto changed = a.accounts.changePassword(QStringLiteral("DESK"), QStringLiteral("new1"));
    QVERIFY(!changed.ok());
    QVERIFY2(changed.error.text().contains(QLatin1String("changes refused")),
             qPrintable(changed.error.text()));
    QCOMPARE(storedPassword(a.desk.database, QStringLiteral("DESK")).toString(),
             legacyDeskPassword());
    // The connection is usable again: nothing was left open.
    QVERIFY(a.accounts.createUser(QStringLiteral("Guard"), QStringLiteral("gate1")).ok());
}

void UserAccountsTest::deletion_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<UserAccounts::Deletion>("outcome");
    using D = UserAccounts::Deletion;
    QTest::newRow("administrator")
        << QStringLiteral("CHIEF") << QStringLiteral("chief1234") << D::Administrator;
    QTest::newRow("administrator in lower case with blanks")
        << QStringLiteral(" chief ") << QStringLiteral("chief1234") << D::Administrator;
    QTest::newRow("unknown user") << QStringLiteral("NOBODY") << QStringLiteral("x")
                                  << D::UnknownUser;
    QTest::newRow("wrong password")
        << QStringLiteral("DESK") << QStringLiteral("desk98") << D::WrongPassword;
    QTest::newRow("no password") << QStringLiteral("DESK") << QString() << D::WrongPassword;
    QTest::newRow("own old scrambled password")
        << QStringLiteral("DESK") << QStringLiteral("desk99") << D::Allowed;
    QTest::newRow("own hashed password")
        << QStringLiteral("guard") << QStringLiteral("gate1") << D::Allowed;
    QTest::newRow("NULL stored password")
        << QStringLiteral("EMPTY") << QString() << D::WrongPassword;
}

void UserAccountsTest::deletion()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(UserAccounts::Deletion, outcome);
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    QVERIFY(insertUser(a.desk.database, QStringLiteral("Guard"),
                       PasswordHash::make(QStringLiteral("gate1"))));
    QVERIFY(insertUser(a.desk.database, QStringLiteral("EMPTY"),
                       QVariant(QMetaType::fromType<QString>())));
    const auto check = a.accounts.checkDeletion(userName, password);
    QVERIFY2(check.ok(), qPrintable(check.error.text()));
    QCOMPARE(check.value, outcome);
}

void UserAccountsTest::administratorIsNeverDeleted()
{
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    for (const QString &name :
         {QStringLiteral("CHIEF"), QStringLiteral("chief "), QStringLiteral(" Chief")}) {
        const auto deleted = a.accounts.deleteUser(name);
        QVERIFY(deleted.ok());
        QVERIFY(!deleted.value);
    }
    const auto deleted = a.accounts.deleteUser(QStringLiteral("desk"));
    QVERIFY(deleted.ok());
    QVERIFY(deleted.value);
    QCOMPARE(a.desk.database.rows(QStringLiteral("select user_name from login")),
             (QList<QStringList>{{QStringLiteral("CHIEF")}}));
}

void UserAccountsTest::setPasswordCreatesOrChanges()
{
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    const auto changed = a.accounts.setPassword(QStringLiteral("Desk"), QStringLiteral("desk2026"));
    QVERIFY2(changed.ok(), qPrintable(changed.error.text()));
    QCOMPARE(changed.value, UserAccounts::Setting::Changed);
    const auto created = a.accounts.setPassword(QStringLiteral("Guard"), QStringLiteral("gate1"));
    QVERIFY2(created.ok(), qPrintable(created.error.text()));
    QCOMPARE(created.value, UserAccounts::Setting::Created);

    QCOMPARE(a.desk.database.scalar(QStringLiteral("select count(*) from login")).toInt(), 3);
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk2026")).value,
             UserAccounts::Login::LoggedIn);
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("GUARD"), QStringLiteral("gate1")).value,
             UserAccounts::Login::LoggedIn);
}

void UserAccountsTest::firstStartAsksForTheAdministrator()
{
    Accounts a;
    int asked = 0;
    const auto cancel = [&asked]() -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    QCOMPARE(AdministratorSetup::ensure(a.accounts, a.desk.messenger, cancel),
             AdministratorSetup::Result::Cancelled);
    QCOMPARE(asked, 1);
    QCOMPARE(a.desk.database.scalar(QStringLiteral("select count(*) from login")).toInt(), 0);

    const auto give = [&asked]() -> std::optional<QString> {
        ++asked;
        return QStringLiteral("s3cret");
    };
    QCOMPARE(AdministratorSetup::ensure(a.accounts, a.desk.messenger, give),
             AdministratorSetup::Result::Ready);
    QCOMPARE(asked, 2);
    const auto rows = a.desk.database.rows(QStringLiteral("select user_name from login"));
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("CHIEF")}}));
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("chief"), QStringLiteral("s3cret")).value,
             UserAccounts::Login::LoggedIn);

    // Once a user exists nothing is asked again.
    QCOMPARE(AdministratorSetup::ensure(a.accounts, a.desk.messenger, give),
             AdministratorSetup::Result::Ready);
    QCOMPARE(asked, 2);
    QVERIFY(a.desk.messenger.shown.isEmpty());
}

void UserAccountsTest::setPasswordCommand_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("loginName");
    QTest::newRow("new user") << QStringLiteral("Guard") << QStringLiteral("gate1\n") << 0
                              << QStringLiteral("User Guard created.") << QStringLiteral("GUARD");
    QTest::newRow("existing user, any case")
        << QStringLiteral("desk") << QStringLiteral("new pass\r\n") << 0
        << QStringLiteral("Password of desk changed.") << QStringLiteral("DESK");
    QTest::newRow("only the first line counts")
        << QStringLiteral("CHIEF") << QStringLiteral("first\nsecond\n") << 0
        << QStringLiteral("changed") << QStringLiteral("CHIEF");
    QTest::newRow("no input") << QStringLiteral("CHIEF") << QString() << 1
                              << QStringLiteral("no password was given") << QString();
    QTest::newRow("blank password") << QStringLiteral("CHIEF") << QStringLiteral("     \n") << 1
                                    << QStringLiteral("empty") << QString();
    QTest::newRow("too short") << QStringLiteral("CHIEF") << QStringLiteral("abc\n") << 1
                               << QStringLiteral("at least 4") << QString();
    QTest::newRow("longer than the login field takes")
        << QStringLiteral("CHIEF") << QString(26, QLatin1Char('x')) + QLatin1Char('\n') << 1
        << QStringLiteral("at most 25") << QString();
    QTest::newRow("digits in the name") << QStringLiteral("desk2") << QStringLiteral("gate1\n") << 1
                                        << QStringLiteral("letters") << QString();
}

void UserAccountsTest::setPasswordCommand()
{
    QFETCH(QString, user);
    QFETCH(QString, input);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, loginName);
    Accounts a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    const auto before =
        a.desk.database.rows(QStringLiteral("select user_name, user_pwd from login"));

    QTextStream in(&input, QIODevice::ReadOnly);
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    QCOMPARE(SetPasswordCommand::run(user, a.accounts, in, out, err), exitCode);
    out.flush();
    err.flush();
    QVERIFY2((exitCode == 0 ? outText : errText).contains(said), qPrintable(outText + errText));
    if (exitCode != 0) {
        QVERIFY(errText.startsWith(QLatin1String("kest: ")));
        QCOMPARE(a.desk.database.rows(QStringLiteral("select user_name, user_pwd from login")),
                 before);
        return;
    }
    QString password = input.split(QLatin1Char('\n')).constFirst();
    password.remove(QLatin1Char('\r'));
    QCOMPARE(a.accounts.checkLogin(loginName, password).value, UserAccounts::Login::LoggedIn);
}

void UserAccountsTest::noPathWritesAClearOrScrambledPassword()
{
    Accounts a;
    const auto give = []() -> std::optional<QString> { return QStringLiteral("chief1234"); };
    QCOMPARE(AdministratorSetup::ensure(a.accounts, a.desk.messenger, give),
             AdministratorSetup::Result::Ready);
    QVERIFY(insertUser(a.desk.database, QStringLiteral("DESK"), legacyDeskPassword()));
    QVERIFY(a.accounts.createUser(QStringLiteral("Guard"), QStringLiteral("gate1")).ok());
    QVERIFY(a.accounts.changePassword(QStringLiteral("Guard"), QStringLiteral("gate2")).ok());
    QVERIFY(a.accounts.setPassword(QStringLiteral("Porter"), QStringLiteral("door1")).ok());
    QVERIFY(a.accounts.setPassword(QStringLiteral("Porter"), QStringLiteral("door2")).ok());
    QCOMPARE(a.accounts.checkLogin(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Login::LoggedIn);

    QCOMPARE(firstUnhashedPassword(a.desk.database), QString());
    const auto rows = a.desk.database.rows(QStringLiteral("select user_pwd from login"));
    QCOMPARE(rows.size(), 4);
    for (const QStringList &row : rows) {
        for (const QString &clear :
             {QStringLiteral("chief1234"), QStringLiteral("desk99"), QStringLiteral("gate1"),
              QStringLiteral("gate2"), QStringLiteral("door1"), QStringLiteral("door2")}) {
            QVERIFY(!row.at(0).contains(clear));
            QVERIFY(!row.at(0).contains(scramble(clear)));
        }
    }
}

QTEST_GUILESS_MAIN(UserAccountsTest)
#include "tst_useraccounts.moc"
