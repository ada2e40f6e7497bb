// Tools > Undecided Invitations against the tests' mail servers, driven by keys sent to its
// window: the invitations left for the desk listed, one accepted with the host the receptionist
// finds (its visits stored with that host, the message read), one discarded (nothing stored, the
// message read), and an accept the checks refuse told and left in the mailbox.
#include "CalendarFixtures.h"
#include "audit/AuditTrail.h"
#include "calendar/UndecidedInvitationsWindow.h"
#include "mail/FakeKeyring.h"
#include "mail/MailPassword.h"
#include "mail/MailServers.h"
#include "support/Keyboard.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

struct UndecidedDesk
{
    explicit UndecidedDesk(const MailServers &servers)
        : password(std::make_unique<FakeKeyring>(true, &keyring))
    {
        servers.settings().write(desk.settings);
        keyring.insert(QStringLiteral("gatehall"), MailServers::password());
        desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        desk.ctx.session = Session{true, QStringLiteral("DESK1")};
        seeded = seedOrganizers(desk.database);
    }

    // Shows the window, reads the mailbox and waits for the list.
    bool open()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QSignalSpy read(&window, &UndecidedInvitationsWindow::listRead);
        window.reload();
        return read.wait(30000);
    }
    QTableWidget *grid() const
    {
        return window.findChild<QTableWidget *>(QStringLiteral("grdUndecidedInvitations"));
    }
    QStringList row(int row) const
    {
        QStringList cells;
        for (int column = 0; column < grid()->columnCount(); ++column)
            cells << grid()->item(row, column)->text();
        return cells;
    }
    // A click on the row, as the receptionist chooses it.
    void choose(int row) const
    {
        const QRect cell = grid()->visualItemRect(grid()->item(row, 0));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // From the list, Tab to the Host field, type, and take the first employee offered.
    void chooseHost(const QString &typed) const
    {
        pressTab(&window);
        typeKeys(&window, typed);
        auto *offered = qobject_cast<QAbstractItemView *>(QApplication::activePopupWidget());
        QTRY_VERIFY(offered && offered->isVisible());
        pressKey(&window, Qt::Key_Down);
        pressEnter(&window);
    }
    // The desk's decisions in the audit trail: action and subject.
    QList<QStringList> decisions() const
    {
        return desk.database.rows(QStringLiteral(
            "select action, subject from kest_audit where action like 'calendar%' order by seq"));
    }

    QHash<QString, QString> keyring;
    TestDesk desk;
    MailPassword password;
    UndecidedInvitationsWindow window{desk.ctx, password};
    bool seeded = false;
};

} // namespace

class UndecidedInvitationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void acceptedWithTheChosenHostDiscardedWithNothingStored();
    void acceptNotTakenStaysInTheMailbox_data();
    void acceptNotTakenStaysInTheMailbox();

private:
    MailServers m_servers;
};

void UndecidedInvitationsTest::initTestCase()
{
    if (!m_servers.running())
        QFAIL("the tests' mail servers are not running (ctest starts them)");
}

void UndecidedInvitationsTest::acceptedWithTheChosenHostDiscardedWithNothingStored()
{
    UndecidedDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(m_servers.empty());
    // An employee's own invitation is no business of this window: it stays for Read Invitations.
    for (const char *name :
         {"unknown-organizer.eml", "attachment-floating.eml", "forged-sender-request.eml"})
        QVERIFY(m_servers.save(invitation(QString::fromLatin1(name))));
    QVERIFY(d.open());
    QCOMPARE(d.grid()->rowCount(), 2);
    const QStringList unknown = d.row(0);
    QCOMPARE(unknown.at(1), QStringLiteral("someone@elsewhere.example"));
    QCOMPARE(unknown.at(2), QStringLiteral("Sales call"));
    QVERIFY2(unknown.at(3).startsWith(QStringLiteral("04-03-2026")), qPrintable(unknown.at(3)));
    QCOMPARE(unknown.at(4), QStringLiteral("Asha Pillai <asha@elsewhere.example>"));
    QCOMPARE(unknown.at(5),
             QStringLiteral("The organizer someone@elsewhere.example is no employee."));
    QCOMPARE(d.row(1).at(5),
             QStringLiteral("It was not sent by its organizer Anil.Rao@office.example."));
    QVERIFY(d.row(1).at(0).contains(QStringLiteral("Anil Rao")));

    // Accept the unknown organizer's with Sunita Iyer as the host.
    d.choose(0);
    d.chooseHost(QStringLiteral("sunita"));
    // A button's Alt key clicks it a moment later, as it shows the press.
    pressKey(&d.window, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(d.grid()->rowCount(), 1);
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
    QCOMPARE(d.desk.database.rows(QStringLiteral(
                 "select emp_id, first_name, last_name, mailid, expected_on, announced_by "
                 "from kest_expected_visit")),
             (QList<QStringList>{
                 {QStringLiteral("E002"), QStringLiteral("Asha"), QStringLiteral("Pillai"),
                  QStringLiteral("asha@elsewhere.example"), QStringLiteral("2026-03-04"),
                  QStringLiteral("someone@elsewhere.example")}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.unreadCount(), 2, 10000);

    // Discard the forged one: not when the desk says No; then nothing stored, the message read.
    d.choose(0);
    d.desk.messenger.answers = {false};
    pressKey(&d.window, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(d.desk.messenger.last().question);
    QVERIFY2(d.desk.messenger.lastText().startsWith(
                 QStringLiteral("Discard the invitation \"Quarterly review\"")),
             qPrintable(d.desk.messenger.lastText()));
    QCOMPARE(d.grid()->rowCount(), 1);
    d.desk.messenger.answers = {true};
    pressKey(&d.window, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(d.grid()->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.unreadCount(), 1, 10000);
    QCOMPARE(
        d.desk.database.scalar(QStringLiteral("select count(*) from kest_expected_visit")).toInt(),
        1);
    // Both decisions are in the audit trail under the meeting's identifier.
    QCOMPARE(d.decisions(),
             (QList<QStringList>{
                 {QStringLiteral("calendar invitation accepted"),
                  QStringLiteral("stranger-1@elsewhere.example")},
                 {QStringLiteral("calendar invitation discarded"),
                  QStringLiteral("040000008200E00074C5B7101A82E00800000000D0A1B2C3D4E5F60100000000"
                                 "00000000100000007A1B2C3D4E5F")}}));

    // Read again, the list is empty: what was decided is read, the employee's is not listed.
    QVERIFY(d.open());
    QCOMPARE(d.grid()->rowCount(), 0);
}

void UndecidedInvitationsTest::acceptNotTakenStaysInTheMailbox_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("host"); // typed into the Host field; empty: none chosen
    QTest::addColumn<QString>("told");

    QTest::newRow("no host chosen") << QStringLiteral("unknown-organizer.eml") << QString()
                                    << QStringLiteral("Choose the host of the visitors first.");
    QTest::newRow("a visitor the checks refuse")
        << QStringLiteral("unknown-organizer-digits.eml") << QStringLiteral("anil")
        << QStringLiteral("The invitation is not taken: the visitor digits@elsewhere.example "
                          "cannot be announced");
}

void UndecidedInvitationsTest::acceptNotTakenStaysInTheMailbox()
{
    QFETCH(QString, message);
    QFETCH(QString, host);
    QFETCH(QString, told);
    UndecidedDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(m_servers.empty());
    QVERIFY(m_servers.save(invitation(message)));
    QVERIFY(d.open());
    QCOMPARE(d.grid()->rowCount(), 1);
    d.choose(0);
    if (!host.isEmpty())
        d.chooseHost(host);
    pressKey(&d.window, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY2(d.desk.messenger.lastText().startsWith(told), qPrintable(d.desk.messenger.lastText()));
    QCOMPARE(d.grid()->rowCount(), 1);
    QCOMPARE(
        d.desk.database.scalar(QStringLiteral("select count(*) from kest_expected_visit")).toInt(),
        0);
    QVERIFY(d.decisions().isEmpty());
    QVERIFY(!d.window.isReading());
    QCOMPARE(m_servers.unreadCount(), 1);
}

QTEST_MAIN(UndecidedInvitationsTest)
#include "tst_undecidedinvitations.moc"
