// Guessing passwords at the login: after a few failures in a row for a user name each try
// waits longer, every desk counts the same failures, and every failure is recorded.
#include "session/LoginGate.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

Q_DECLARE_METATYPE(kest::LoginGate::Outcome)

class LoginGateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitGrowsAfterThreeFailures_data();
    void waitGrowsAfterThreeFailures();
    void triesComeTooSoonUntilTheWaitIsOver();
    void everyDeskCountsTheSameFailures();
    void unknownNamesAreSlowedDownAlike();
    void failuresAreRecordedWithTimeAndDesk();
};

namespace {

const QString kRight = QStringLiteral("chief1234");
const QString kWrong = QStringLiteral("chief0000");

// Fixture with one test desk, an accounts store and a login gate on the desk's database and clock,
// named "front". Members are built in declaration order, so desk must stay first because the other
// two read from it.
struct Gate
{
    TestDesk desk;
    // The accounts use the scramble key from the desk's settings, so they are built with what is
    // needed to read old scrambled rows as well as hashes.
    UserAccounts accounts{desk.ctx.db, scrambleKey(desk.settings)};
    LoginGate gate{desk.ctx.db, accounts, desk.clock, QStringLiteral("front")};

    Gate()
    {
        // Only CHIEF exists, stored with a fresh hash of kRight, so any other name is unknown to
        // the gate.
        desk.database.exec(QStringLiteral("insert into login (user_name, user_pwd) values (?, ?)"),
                           {QStringLiteral("CHIEF"), PasswordHash::make(kRight)});
    }
    // One try through the gate. A failed call only logs its error text, and the answer's value is
    // returned either way, so the tests compare outcomes directly.
    LoginGate::Answer attempt(const QString &password,
                              const QString &name = QStringLiteral("CHIEF"))
    {
        const auto answer = gate.tryLogin(name, password);
        if (!answer.ok())
            qWarning().noquote() << answer.error.text();
        return answer.value;
    }
};

} // namespace

// Each row gives a count of failures in a row and the wait in seconds that is expected after them.
void LoginGateTest::waitGrowsAfterThreeFailures_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    // Fewer than three failures call for no wait, so zero and two both expect 0.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("two") << 2 << 0;
    // From three failures on, the expected wait doubles with each further failure (3 gives 1, 4
    // gives 2, 5 gives 4, 7 gives 16) and stops at 30, so 8 and even 1000 failures both wait 30
    // seconds.
    QTest::newRow("three") << 3 << 1;
    QTest::newRow("four") << 4 << 2;
    QTest::newRow("five") << 5 << 4;
    QTest::newRow("seven") << 7 << 16;
    QTest::newRow("eight: the longest wait") << 8 << 30;
    QTest::newRow("a thousand") << 1000 << 30;
}

void LoginGateTest::waitGrowsAfterThreeFailures()
{
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(LoginGate::waitAfter(failures), seconds);
}

void LoginGateTest::triesComeTooSoonUntilTheWaitIsOver()
{
    using O = LoginGate::Outcome;
    // Traced: three failures set a 1-second wait. The early try is refused without counting as a
    // failure. After one second the fourth failure sets a 2-second wait from that moment, so a try
    // at once sees 2, a second later 1, and at two seconds the right password gets in.
    Gate g;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(g.attempt(kWrong).outcome, O::WrongPassword);
    // Even the right password is not looked at before the wait is over.
    const LoginGate::Answer early = g.attempt(kRight);
    QCOMPARE(early.outcome, O::TooSoon);
    QCOMPARE(early.waitSeconds, 1);
    g.desk.clock.advanceSeconds(1);
    QCOMPARE(g.attempt(kWrong).outcome, O::WrongPassword);
    // The wait is counted from the last real failure; the refused early try did not restart it.
    QCOMPARE(g.attempt(kRight).waitSeconds, 2);
    g.desk.clock.advanceSeconds(1);
    QCOMPARE(g.attempt(kRight).waitSeconds, 1);
    g.desk.clock.advanceSeconds(1);
    QCOMPARE(g.attempt(kRight).outcome, O::LoggedIn);
    // A login starts the count again.
    QCOMPARE(g.attempt(kWrong).outcome, O::WrongPassword);
    // After the login a single failure is below the threshold of three, so the right password is
    // accepted at once.
    QCOMPARE(g.attempt(kRight).outcome, O::LoggedIn);
}

void LoginGateTest::everyDeskCountsTheSameFailures()
{
    Gate g;
    // Sixty seconds between tries is more than any wait due after up to four failures, so every
    // try is judged and all five count as wrong passwords.
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            g.desk.clock.advanceSeconds(60);
        QCOMPARE(g.attempt(kWrong).outcome, LoginGate::Outcome::WrongPassword);
    }
    // Another desk on the same database, a second after the fifth failure.
    ManualClock otherClock(g.desk.clock.now().addSecs(1));
    // The second gate shares the database and accounts but has its own clock, one second ahead,
    // and its own desk name. The count it sees can only come from what the first gate stored.
    LoginGate other(g.desk.ctx.db, g.accounts, otherClock, QStringLiteral("gate"));
    // The padded lower-case name must still find CHIEF's count, so names are compared trimmed and
    // without regard to case.
    const auto answer = other.tryLogin(QStringLiteral(" chief "), kRight);
    QVERIFY2(answer.ok(), qPrintable(answer.error.text()));
    QCOMPARE(answer.value.outcome, LoginGate::Outcome::TooSoon);
    // Five failures give a wait of 4 seconds; one of them has already passed on the other clock,
    // leaving 3.
    QCOMPARE(answer.value.waitSeconds, LoginGate::waitAfter(5) - 1);
}

void LoginGateTest::unknownNamesAreSlowedDownAlike()
{
    using O = LoginGate::Outcome;
    Gate g;
    // Unknown names are counted too, so three misses for NOBODY reach the threshold just as a real
    // user's would.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(g.attempt(kWrong, QStringLiteral("NOBODY")).outcome, O::UnknownUser);
    // The lower-case spelling is held up by the same count, so unknown names are folded before
    // counting as well.
    QCOMPARE(g.attempt(kWrong, QStringLiteral("nobody")).outcome, O::TooSoon);
    // Another name is not held up by them.
    QCOMPARE(g.attempt(kRight).outcome, O::LoggedIn);
}

void LoginGateTest::failuresAreRecordedWithTimeAndDesk()
{
    Gate g;
    // The padded name is recorded below as "chief", trimmed and lower-cased, while the unknown
    // NOBODY is recorded as typed.
    g.attempt(kWrong, QStringLiteral(" chief "));
    g.desk.clock.advanceSeconds(5);
    g.attempt(kWrong, QStringLiteral("NOBODY"));
    // With one failure CHIEF is below the threshold, so this right password logs in at once.
    g.attempt(kRight);
    // Expected timestamps are UTC ISO text with milliseconds: the first failure five seconds
    // before the clock's current time, the second at it.
    const QString first = g.desk.clock.now().addSecs(-5).toUTC().toString(Qt::ISODateWithMs);
    const QString second = g.desk.clock.now().toUTC().toString(Qt::ISODateWithMs);
    QCOMPARE(g.desk.database.rows(QStringLiteral("select user_name, failed_at, desk, reason from "
                                                 "kest_login_failure order by failed_at")),
             (QList<QStringList>{{QStringLiteral("chief"), first, QStringLiteral("front"),
                                  QStringLiteral("wrong password")},
                                 {QStringLiteral("NOBODY"), second, QStringLiteral("front"),
                                  QStringLiteral("unknown user")}}));
    // The successful login leaves no record of its own and clears its name's count.
    QCOMPARE(g.desk.database
                 .scalar(QStringLiteral(
                     "select count(*) from kest_login_throttle where user_key = 'chief'"))
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(LoginGateTest)
#include "tst_logingate.moc"
