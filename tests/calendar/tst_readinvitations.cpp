// Tools > Read Invitations against the tests' mail servers: the result told to the desk, the
// visits stored; and the reading every few minutes while someone is logged in.
#include "CalendarFixtures.h"
#include "calendar/ReadInvitationsCommand.h"
#include "mail/FakeKeyring.h"
#include "mail/MailPassword.h"
#include "mail/MailServers.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Each test builds an InvitationDesk: a TestDesk whose settings point at the tests' mail servers,
// whose keyring holds the mailbox password, whose session user is DESK1 and whose database knows
// one employee, with a ReadInvitationsCommand built on them. Running the command is asynchronous,
// so the tests wait for finished and then check what the messenger showed, the signals emitted,
// the stored visit and the unread count on the server. The scheduling test reads no mail. It
// checks that sessionStarted arms periodic reading for a setting of 5 minutes but not for 0 or no
// setting, and that sessionEnded disarms it.
struct InvitationDesk
{
    // password gets a keyring that points into the keyring hash, which is declared first and so
    // already exists when this runs.
    explicit InvitationDesk(const MailServers &servers)
        : password(std::make_unique<FakeKeyring>(true, &keyring))
    {
        // The server settings and the keyring entry are in place before any run, so the command
        // can log in with the tests' password.
        servers.settings().write(desk.settings);
        keyring.insert(QStringLiteral("gatehall"), MailServers::password());
        desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        desk.ctx.session.userName = QStringLiteral("DESK1");
        SeedData seed(desk.database);
        seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"))
            .row(QStringLiteral("empmast"),
                 {QStringLiteral("emp_id"), QStringLiteral("first_name"),
                  QStringLiteral("last_name"), QStringLiteral("dept_code"),
                  QStringLiteral("mailid")},
                 {QStringLiteral("E001"), QStringLiteral("Anil"), QStringLiteral("Rao"),
                  QStringLiteral("FIN"), QStringLiteral("anil.rao@office.example")});
        // The result of seeding is kept so that each test can check it before relying on the
        // employee.
        seeded = seed.ok();
    }

    QHash<QString, QString> keyring;
    TestDesk desk;
    MailPassword password;
    // This is declared after desk and password because it is built from them, and members are
    // constructed in declaration order.
    ReadInvitationsCommand command{desk.ctx, password};
    bool seeded = false;
};

} // namespace

class ReadInvitationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readingTellsWhatWasStored();
    void readingOffersWhatIsLeftForTheDesk_data();
    void readingOffersWhatIsLeftForTheDesk();
    void readingEveryFewMinutesOnlyWhileLoggedIn_data();
    void readingEveryFewMinutesOnlyWhileLoggedIn();

private:
    MailServers m_servers;
};

void ReadInvitationsTest::initTestCase()
{
    if (!m_servers.running())
        QFAIL("the tests' mail servers are not running (ctest starts them)");
}

void ReadInvitationsTest::readingTellsWhatWasStored()
{
    InvitationDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(m_servers.empty());
    QVERIFY(m_servers.save(invitation(QStringLiteral("attachment-floating.eml"))));
    QVERIFY(m_servers.save(invitation(QStringLiteral("malformed-unknown-zone.eml"))));
    // The spies are attached before run so that no emission is missed.
    QSignalSpy finished(&d.command, &ReadInvitationsCommand::finished);
    QSignalSpy announced(&d.command, &ReadInvitationsCommand::visitsAnnounced);
    d.command.run();
    // The command talks to the tests' IMAP server, so finished is given up to 30 seconds.
    QVERIFY(finished.wait(30000));
    // One message to the desk carries the whole summary.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    // The visit new to the desk is handed on for its invitation.
    QCOMPARE(announced.size(), 1);
    // The signal's first argument is the list of new visit ids, here the id of the single row
    // stored.
    QCOMPARE(announced.first().first().value<QList<qint64>>(),
             QList<qint64>{
                 d.desk.database.scalar(QStringLiteral("select visit_id from kest_expected_visit"))
                     .toLongLong()});
    const QString told = d.desk.messenger.lastText();
    QVERIFY2(told.startsWith(QStringLiteral(
                 "Invitations read: 2. Visits stored: 1, changed: 0, cancelled: 0.")),
             qPrintable(told));
    QVERIFY2(told.contains(calendarFaultText(CalendarFault::UnknownTimeZone)), qPrintable(told));
    QCOMPARE(d.desk.database.scalar(QStringLiteral("select first_name from kest_expected_visit")),
             QVariant(QStringLiteral("Meera")));
    // The handled one is marked read once the marking is done; the broken one stays.
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.unreadCount(), 1, 10000);
}

void ReadInvitationsTest::readingOffersWhatIsLeftForTheDesk_data()
{
    QTest::addColumn<bool>("open"); // the desk's answer

    QTest::newRow("the desk opens them") << true;
    QTest::newRow("the desk does not") << false;
}

void ReadInvitationsTest::readingOffersWhatIsLeftForTheDesk()
{
    QFETCH(bool, open);
    InvitationDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(m_servers.empty());
    QVERIFY(m_servers.save(invitation(QStringLiteral("unknown-organizer.eml"))));
    // This is the answer the messenger gives to the question it is about to ask.
    d.desk.messenger.answers = {open};
    QSignalSpy finished(&d.command, &ReadInvitationsCommand::finished);
    QSignalSpy wanted(&d.command, &ReadInvitationsCommand::undecidedWanted);
    d.command.run();
    QVERIFY(finished.wait(30000));
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    // With an invitation left for the desk, the result is put as a yes-or-no question rather than
    // only told.
    QVERIFY(d.desk.messenger.last().question);
    const QString asked = d.desk.messenger.lastText();
    QVERIFY2(asked.contains(QStringLiteral(
                 "the organizer someone@elsewhere.example is no employee; accept or discard it "
                 "under Tools > Undecided Invitations.")),
             qPrintable(asked));
    QVERIFY2(asked.endsWith(QStringLiteral(
                 "Open the invitations left for the desk to accept or discard them?")),
             qPrintable(asked));
    // undecidedWanted is emitted after a yes answer and not after a no.
    QCOMPARE(wanted.size(), open ? 1 : 0);
    // Left for the desk, it stays unread whatever the answer.
    QCOMPARE(m_servers.unreadCount(), 1);
}

void ReadInvitationsTest::readingEveryFewMinutesOnlyWhileLoggedIn_data()
{
    QTest::addColumn<QVariant>("minutes");
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("not set: off") << QVariant() << false;
    QTest::newRow("0: off") << QVariant(0) << false;
    QTest::newRow("every 5 minutes") << QVariant(5) << true;
}

void ReadInvitationsTest::readingEveryFewMinutesOnlyWhileLoggedIn()
{
    QFETCH(QVariant, minutes);
    InvitationDesk d(m_servers);
    // In the unset row the key stays absent, so the command sees no setting at all.
    if (minutes.isValid())
        d.desk.settings.setValue(QString::fromLatin1(ReadInvitationsCommand::kEveryMinutesKey),
                                 minutes);
    // A fresh command is not scheduled until a session starts.
    QVERIFY(!d.command.isScheduled());
    d.command.sessionStarted();
    QTEST(d.command.isScheduled(), "scheduled");
    // Ending the session stops the periodic reading, whatever the setting.
    d.command.sessionEnded();
    QVERIFY(!d.command.isScheduled());
}

QTEST_MAIN(ReadInvitationsTest)
#include "tst_readinvitations.moc"
