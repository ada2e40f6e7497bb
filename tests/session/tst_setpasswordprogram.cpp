// `kest --set-password USER` as a program: no display needed, the password from standard
// input, exit codes and messages on the terminal.
#include "LegacyUsers.h"
#include "session/UserAccounts.h"
#include "support/TestDesk.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class SetPasswordProgramTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setsPasswordsWithoutADisplay_data();
    void setsPasswordsWithoutADisplay();
    void unopenableDatabaseIsAnError();
    void refusedPasswordTouchesNoDatabase_data();
    void refusedPasswordTouchesNoDatabase();
};

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runKest(const QStringList &arguments, const QByteArray &input, const QString &settingsFile)
{
    QProcess kest;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No usable display: a program that needed one would abort here.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    kest.setProcessEnvironment(env);
    kest.start(QStringLiteral(KEST_PROGRAM),
               arguments + QStringList{QStringLiteral("--settings"), settingsFile});
    if (!kest.waitForStarted(30000))
        return {};
    kest.write(input);
    kest.closeWriteChannel();
    if (!kest.waitForFinished(60000) || kest.exitStatus() != QProcess::NormalExit)
        return {};
    return {kest.exitCode(), QString::fromUtf8(kest.readAllStandardOutput()),
            QString::fromUtf8(kest.readAllStandardError())};
}

} // namespace

void SetPasswordProgramTest::setsPasswordsWithoutADisplay_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("changes an old user") << QStringLiteral("chief") << QByteArray("new chief\n")
                                         << 0 << QStringLiteral("Password of chief changed.");
    QTest::newRow("creates a user") << QStringLiteral("Guard") << QByteArray("gate1") << 0
                                    << QStringLiteral("User Guard created.");
    QTest::newRow("empty input") << QStringLiteral("CHIEF") << QByteArray() << 1
                                 << QStringLiteral("kest: no password was given");
    QTest::newRow("short password") << QStringLiteral("CHIEF") << QByteArray("abc\n") << 1
                                    << QStringLiteral("kest: The password must have at least 4");
    QTest::newRow("bad user name") << QStringLiteral("a b") << QByteArray("gate1\n") << 1
                                   << QStringLiteral("kest: a user name is 4 to 25 letters");
    // Nobody could type these at the login.
    QTest::newRow("a NUL in the password")
        << QStringLiteral("CHIEF") << QByteArray("gate\0pass\n", 10) << 1
        << QStringLiteral("kest: The password holds a control character (U+0000)");
    QTest::newRow("an ESC in the password")
        << QStringLiteral("CHIEF") << QByteArray("gate\x1bpass\n") << 1
        << QStringLiteral("kest: The password holds a control character (U+001B)");
}

void SetPasswordProgramTest::setsPasswordsWithoutADisplay()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    QVERIFY(insertLegacyUsers(desk.database));
    const auto before = desk.database.rows(QStringLiteral("select user_name, user_pwd from login"));

    const Run run = runKest({QStringLiteral("--set-password"), user, QStringLiteral("--database"),
                             desk.database.location()},
                            input, desk.settings.filePath());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
    if (exitCode != 0) {
        QCOMPARE(desk.database.rows(QStringLiteral("select user_name, user_pwd from login")),
                 before);
        return;
    }
    const QString stored = desk.database
                               .scalar(QStringLiteral("select user_pwd from login "
                                                      "where lower(user_name) = lower(?)"),
                                       {user})
                               .toString();
    QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
    UserAccounts accounts(desk.ctx.db, QString());
    const QString password = QString::fromUtf8(input).trimmed();
    QCOMPARE(accounts.checkLogin(user, password).value, UserAccounts::Login::LoggedIn);
}

void SetPasswordProgramTest::unopenableDatabaseIsAnError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/db2.sqlite"));
    const Run run = runKest({QStringLiteral("--set-password"), QStringLiteral("CHIEF"),
                             QStringLiteral("--database"), path},
                            "chief1234\n", dir.filePath(QStringLiteral("kest.ini")));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QLatin1String("kest: ")), qPrintable(run.err));
    QVERIFY(run.err.contains(path));
    QVERIFY(run.out.isEmpty());
}

void SetPasswordProgramTest::refusedPasswordTouchesNoDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("warnsOfPassword");
    QTest::newRow("a new SQLite file") << QStringLiteral("new.sqlite") << false;
    // Nothing listens on port 1: a program that connected first would fail with exit code 2.
    QTest::newRow("a URL with its password")
        << QStringLiteral("postgresql://desk:Sup3rSecret@127.0.0.1:1/desk") << true;
}

void SetPasswordProgramTest::refusedPasswordTouchesNoDatabase()
{
    QFETCH(QString, database);
    QFETCH(bool, warnsOfPassword);
    QTemporaryDir dir;
    const QString location =
        database.contains(QLatin1String("://")) ? database : dir.filePath(database);
    const Run run = runKest({QStringLiteral("--set-password"), QStringLiteral("CHIEF"),
                             QStringLiteral("--database"), location},
                            "abc\n", dir.filePath(QStringLiteral("kest.ini")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("at least 4")), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.sqlite*")}, QDir::Files), QStringList{});
    QCOMPARE(run.err.contains(QLatin1String("~/.pgpass")), warnsOfPassword);
    QVERIFY(!run.err.contains(QLatin1String("Sup3rSecret")));
}

QTEST_GUILESS_MAIN(SetPasswordProgramTest)
#include "tst_setpasswordprogram.moc"
