// The administrator's work on desk users without a screen: who may do it, the checks before
// anything is stored, and what each answer leaves in the table.
#include "LegacyUsers.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "session/UserAdministration.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

using CreationRefusal = std::optional<kest::UserAdministration::CreationRefusal>;
using DeletionRefusal = std::optional<kest::UserAdministration::DeletionRefusal>;
// QFETCH and the data columns can carry these optional refusals only once they are declared as
// metatypes. An empty optional stands for a request that was accepted.
Q_DECLARE_METATYPE(CreationRefusal)
Q_DECLARE_METATYPE(DeletionRefusal)

namespace {

// One administrator's setup per test row. Members are built in declaration order: accounts needs
// the desk's database and scramble key, and administration holds accounts and session. Each must
// therefore stay below what it uses.
struct Admin
{
    TestDesk desk;
    UserAccounts accounts{desk.ctx.db, scrambleKey(desk.settings)};
    Session session{true, kAdministrator};
    UserAdministration administration{accounts, session};

    // Counts the rows of login straight from the database rather than through UserAccounts, so a
    // test sees what was actually stored.
    int users() const
    {
        return desk.database.scalar(QStringLiteral("select count(*) from login")).toInt();
    }
};

} // namespace

class UserAdministrationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void creation_data();
    void creation();
    void deletion_data();
    void deletion();
    void emptyStoredPasswordNeverLogsIn();
};

// The rows bracket the limits: names of 3 or 11 characters are refused while 5 and 10 pass, and a
// password of 3 is refused while 5 passes. A desk user may not add anyone. A name that differs
// from an existing one only in case counts as existing.
void UserAdministrationTest::creation_data()
{
    using R = UserAdministration::CreationRefusal;
    const CreationRefusal created;
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<CreationRefusal>("refusal");
    const QString chief = kAdministrator;
    QTest::newRow("administrator, good entry")
        << chief << QStringLiteral("Guard") << QStringLiteral("gate1") << created;
    QTest::newRow("name of exactly 10")
        << chief << QStringLiteral("Gatekeeper") << QStringLiteral("gate1") << created;
    QTest::newRow("a desk user adds nothing")
        << QStringLiteral("DESK") << QStringLiteral("Guard") << QStringLiteral("gate1")
        << CreationRefusal(R::NotAllowed);
    QTest::newRow("name of 3") << chief << QStringLiteral("Gua") << QStringLiteral("gate1")
                               << CreationRefusal(R::BadNameLength);
    QTest::newRow("name of 11") << chief << QStringLiteral("Gatekeepers") << QStringLiteral("gate1")
                                << CreationRefusal(R::BadNameLength);
    QTest::newRow("password of 3") << chief << QStringLiteral("Guard") << QStringLiteral("gat")
                                   << CreationRefusal(R::BadPasswordLength);
    // Both wrong: the earlier check's answer.
    QTest::newRow("name and password both short")
        << chief << QStringLiteral("G") << QStringLiteral("g") << CreationRefusal(R::BadNameLength);
    QTest::newRow("existing name in other case")
        << chief << QStringLiteral("desk") << QStringLiteral("gate1")
        << CreationRefusal(R::AlreadyExists);
}

// Each row starts from the legacy users, then switches the session to `by`. A refusal is an
// answer, not a failure, so failed() must stay false. The table grows by one only when nothing was
// refused.
void UserAdministrationTest::creation()
{
    QFETCH(QString, by);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(CreationRefusal, refusal);
    Admin a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    a.session.userName = by;
    const int before = a.users();
    const auto created = a.administration.createUser(name, password);
    QVERIFY2(!created.failed(), qPrintable(created.error.text()));
    QCOMPARE(created.refusal, refusal);
    QCOMPARE(a.users(), before + (refusal ? 0 : 1));
}

// Deletion is asked in two steps: checkDeletion weighs the name and password, then deleteUser
// removes by name alone. The administrator's row pads the name with spaces and is still
// recognised.
void UserAdministrationTest::deletion_data()
{
    using R = UserAdministration::DeletionRefusal;
    const DeletionRefusal allowed;
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<DeletionRefusal>("refusal");
    const QString chief = kAdministrator;
    QTest::newRow("own password") << chief << QStringLiteral("DESK") << QStringLiteral("desk99")
                                  << allowed;
    QTest::newRow("name in other case")
        << chief << QStringLiteral("desk") << QStringLiteral("desk99") << allowed;
    QTest::newRow("wrong password") << chief << QStringLiteral("DESK") << QStringLiteral("desk98")
                                    << DeletionRefusal(R::WrongPassword);
    QTest::newRow("the administrator")
        << chief << QStringLiteral(" chief ") << QStringLiteral("chief1234")
        << DeletionRefusal(R::Administrator);
    QTest::newRow("blank name") << chief << QString() << QStringLiteral("desk99")
                                << DeletionRefusal(R::BlankName);
    QTest::newRow("unknown user") << chief << QStringLiteral("NOBODY") << QStringLiteral("desk99")
                                  << DeletionRefusal(R::UnknownUser);
    QTest::newRow("a desk user deletes nothing")
        << QStringLiteral("DESK") << QStringLiteral("DESK") << QStringLiteral("desk99")
        << DeletionRefusal(R::NotAllowed);
}

// deleteUser runs in every row, whatever the check said, to show what it refuses on its own. The
// legacy users leave two rows, so the count ends at 1 when one went and stays at 2 otherwise.
void UserAdministrationTest::deletion()
{
    QFETCH(QString, by);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(DeletionRefusal, refusal);
    Admin a;
    QVERIFY(insertLegacyUsers(a.desk.database));
    a.session.userName = by;
    const auto check = a.administration.checkDeletion(name, password);
    QVERIFY2(!check.failed(), qPrintable(check.error.text()));
    QCOMPARE(check.refusal, refusal);
    const auto deleted = a.administration.deleteUser(name);
    QVERIFY2(deleted.ok(), qPrintable(deleted.error.text()));
    // Only a user others may delete goes; the administrator never does.
    const bool gone = !refusal || *refusal == UserAdministration::DeletionRefusal::WrongPassword;
    QCOMPARE(deleted.value, gone);
    QCOMPARE(a.users(), gone ? 1 : 2);
}

// The stored password is built from an empty literal so that it binds as an empty string, not as
// SQL NULL as QString() would. Each typed value must answer WrongPassword without a database
// error.
void UserAdministrationTest::emptyStoredPasswordNeverLogsIn()
{
    Admin a;
    KEST_VERIFY_SQL(a.desk.database,
                    QStringLiteral("insert into login (user_name, user_pwd) values (?, ?)"),
                    {QStringLiteral("GUARD"), QString(QLatin1String(""))});
    // A blank, the name in lower case, and a null string.
    for (const QString &typed : {QStringLiteral(" "), QStringLiteral("guard"), QString()}) {
        const auto checked = a.accounts.checkLogin(QStringLiteral("GUARD"), typed);
        QVERIFY2(checked.ok(), qPrintable(checked.error.text()));
        QCOMPARE(checked.value, UserAccounts::Login::WrongPassword);
    }
}

QTEST_GUILESS_MAIN(UserAdministrationTest)
#include "tst_useradministration.moc"
