// Calendar invitations read from the desk's mailbox on the tests' own IMAP server: applied,
// summed up for the desk, and only the handled ones marked read.
#include "CalendarFixtures.h"
#include "calendar/CalendarMailbox.h"
#include "mail/MailServers.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QFile>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Five messages are put in an empty mailbox on the tests' IMAP server, then fetched and applied as
// the desk. The test checks the outcome of each invitation, the stored visits, the summary text
// and which messages end up read. A second pass adds an update and a cancellation and checks that
// they change the stored visit. Each pass calls fetch, apply, markHandled and summary in that
// order on one client and one outcome list. The organizers seeded by seedOrganizers decide which
// invitations come from employees.
const QDate kToday(2026, 3, 2);
const QString kDeskAddress = QStringLiteral("gatehall@desk.example");

} // namespace

class CalendarMailboxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void invitationsFromTheMailboxAreStoredAndHandledOnesMarkedRead();

private:
    MailServers m_servers;
};

// A failure here ends the run before any test function, since Qt Test skips all of them when
// initTestCase fails.
void CalendarMailboxTest::initTestCase()
{
    if (!m_servers.running())
        QFAIL("the tests' mail servers are not running (ctest starts them)");
}

void CalendarMailboxTest::invitationsFromTheMailboxAreStoredAndHandledOnesMarkedRead()
{
    TestDesk desk;
    QVERIFY(seedOrganizers(desk.database));

    // The counts checked below hold only if the mailbox starts with no messages.
    QVERIFY(m_servers.empty());
    const QByteArray plain = "From: Anita Rao <anita@example.com>\r\nTo: gatehall@desk.example\r\n"
                             "Subject: Lunch\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n\r\nAt one?\r\n";
    // The order of saving sets the order of the outcomes compared below: four invitations with one
    // plain mail among them.
    for (const QByteArray &message : {invitation(QStringLiteral("alternative-tzid-request.eml")),
                                      plain, invitation(QStringLiteral("unknown-organizer.eml")),
                                      invitation(QStringLiteral("malformed-no-uid.eml")),
                                      invitation(QStringLiteral("web-utc-qp.eml"))})
        QVERIFY(m_servers.save(message));

    const MailClient client(m_servers.settings(), MailServers::password());
    const QTimeZone zone(QByteArrayLiteral("Asia/Kolkata"));
    auto fetched = CalendarMailbox::fetch(client, zone, kToday, 14);
    QVERIFY(!fetched.failure);
    QCOMPARE(fetched.messages.size(), 4); // the lunch is no invitation
    auto outcomes = CalendarMailbox::apply(fetched.messages, desk.ctx.db, QStringLiteral("DESK1"),
                                           kDeskAddress, kToday);
    using Kind = CalendarMessageOutcome::Kind;
    QList<Kind> kinds;
    for (const auto &outcome : outcomes)
        kinds << outcome.kind;
    // One outcome per fetched invitation, in mailbox order: the request and the web invitation are
    // applied, while the unknown organizer and the message without a UID are not.
    QCOMPARE(kinds,
             (QList<Kind>{Kind::Applied, Kind::UnknownOrganizer, Kind::Malformed, Kind::Applied}));
    // markHandled gives a false value when the marking went through; only the two Applied messages
    // are marked.
    QVERIFY(!CalendarMailbox::markHandled(client, outcomes));
    // Five saved, two applied and marked read, so three stay unread.
    QCOMPARE(m_servers.unreadCount(), 3); // the lunch and the two left for the desk
    // Two applied invitations give three rows, so one of them names two visitors for the same day
    // and time; ordering by visit_id keeps the rows in the order they were stored.
    QCOMPARE(
        desk.database.rows(QStringLiteral(
            "select mailid, expected_on, from_time from kest_expected_visit order by visit_id")),
        (QList<QStringList>{{QStringLiteral("priya@acme.example"), QStringLiteral("2026-03-04"),
                             QStringLiteral("14:30:00")},
                            {QStringLiteral("ravi.kumar@globex.example"),
                             QStringLiteral("2026-03-05"), QStringLiteral("14:00:00")},
                            {QStringLiteral("lakshmi@globex.example"), QStringLiteral("2026-03-05"),
                             QStringLiteral("14:00:00")}}));
    const QString summary = CalendarMailbox::summary(outcomes);
    // Only the head of the summary is fixed; the texts for the invitations that were not applied
    // follow it.
    QVERIFY2(summary.startsWith(QStringLiteral(
                 "Invitations read: 4. Visits stored: 3, changed: 0, cancelled: 0.")),
             qPrintable(summary));
    QVERIFY(summary.contains(QStringLiteral("someone@elsewhere.example is no employee")));
    QVERIFY(summary.contains(calendarFaultText(CalendarFault::NoUid)));

    // Next time: the update and the cancellation; the two left unread are listed again.
    QVERIFY(m_servers.save(invitation(QStringLiteral("alternative-tzid-update.eml"))));
    QVERIFY(m_servers.save(invitation(QStringLiteral("alternative-tzid-cancel.eml"))));
    // Four again: the two still unread from the first pass and the two new ones, while the lunch
    // is still no invitation.
    fetched = CalendarMailbox::fetch(client, zone, kToday, 14);
    QVERIFY(!fetched.failure);
    outcomes = CalendarMailbox::apply(fetched.messages, desk.ctx.db, QStringLiteral("DESK1"),
                                      kDeskAddress, kToday);
    QVERIFY2(CalendarMailbox::summary(outcomes).startsWith(QStringLiteral(
                 "Invitations read: 4. Visits stored: 0, changed: 1, cancelled: 1.")),
             qPrintable(CalendarMailbox::summary(outcomes)));
    QVERIFY(!CalendarMailbox::markHandled(client, outcomes));
    // Unread stays at three: the update and the cancellation are marked read, while the lunch and
    // the two left for the desk are not.
    QCOMPARE(m_servers.unreadCount(), 3);
    // The cancellation keeps the visit's row and sets its state, which is why the row is still
    // found here.
    QCOMPARE(desk.database.scalar(QStringLiteral(
                 "select state from kest_expected_visit where mailid = 'priya@acme.example'")),
             QVariant(QStringLiteral("cancelled")));
}

QTEST_GUILESS_MAIN(CalendarMailboxTest)
#include "tst_calendarmailbox.moc"
