// Telling the visited employee, without widgets, against the tests' mail servers: the address
// check, signing on, sending the notice and reading the inbox in one session, and marking the
// shown messages read.
#include "desk/Settings.h"
#include "mail/FakeKeyring.h"
#include "mail/MailPassword.h"
#include "mail/MailServers.h"
#include "mail/VisitorNotice.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registers the optional failure with Qt's meta-type system, so that QTest::addColumn and QFETCH
// can carry it as a data column in sendAndRead_data.
Q_DECLARE_METATYPE(std::optional<kest::NoticeFailure>)

namespace {

// A fixed clock handed to both compose and sendAndRead, so that the subject can be predicted: 2
// March 2026 at 09:15:00 becomes "03-02-2026 / 09:15:00", with the month before the day, as
// sendAndRead checks.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 15, 0));

// Sample visitor details for compose; the tests check the notice's address and subject, and
// compare its body only with what comes back from the inbox.
VisitorDetails ravi()
{
    return VisitorDetails{QStringLiteral("Ravi"),         QStringLiteral("Kumar"),
                          QStringLiteral("Shah"),         QStringLiteral("Acme Tools"),
                          QStringLiteral("12 Hill Road"), QStringLiteral("02212345678"),
                          QStringLiteral("02/03/2026")};
}

} // namespace

class VisitorNoticeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void addressCheck_data();
    void addressCheck();
    void signOn_data();
    void signOn();
    void sendAndRead_data();
    void sendAndRead();
    void shownMessagesAreMarkedRead();

private:
    // The tests' mail servers. initTestCase skips the run when they are down, and init requires
    // them to report empty before every row.
    MailServers m_servers;
    // Holds one settings file for each signOn row, named after the row's data tag, so that no two
    // rows share a file.
    QTemporaryDir m_dir;
};

void VisitorNoticeTest::initTestCase()
{
    // A skip in initTestCase skips every test function, so nothing runs against servers that are
    // absent.
    if (!m_servers.running())
        QSKIP("the tests' mail servers are not running (KEST_TEST_MAIL_DIR)");
}

// The unread counts asserted later, such as 1 + delivered, assume that only the current row's
// messages are on the servers.
void VisitorNoticeTest::init() { QVERIFY(m_servers.empty()); }

void VisitorNoticeTest::addressCheck_data()
{
    // When "wrong" is true, checkAddress must return WrongAddress. When it is false, it must
    // return nothing. For example, "gatehall@example..com" is refused only because of its doubled
    // dot.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("wrong");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("no at sign") << QStringLiteral("gatehall.example.com") << true;
    QTest::newRow("a blank after the at sign") << QStringLiteral("gatehall@exa mple.com") << true;
    QTest::newRow("two dots in a row") << QStringLiteral("gatehall@example..com") << true;
    QTest::newRow("an address") << QStringLiteral("gatehall@example.com") << false;
}

void VisitorNoticeTest::addressCheck()
{
    QFETCH(QString, address);
    QFETCH(bool, wrong);
    // An empty optional means the address is acceptable. No failure other than WrongAddress is
    // expected from this check.
    const std::optional<NoticeFailure> failure = VisitorNotice::checkAddress(address);
    QCOMPARE(failure.has_value(), wrong);
    if (wrong)
        QCOMPARE(*failure, NoticeFailure::WrongAddress);
}

void VisitorNoticeTest::signOn_data()
{
    // The keyringRunning column switches the fake keyring on. A false settingsUsable spoils the
    // SMTP URL. The typed column is the prompt's answer, and the asked column is the expected
    // number of prompts.
    QTest::addColumn<bool>("keyringRunning");
    QTest::addColumn<bool>("settingsUsable");
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("signedOn");
    QTest::addColumn<int>("asked");
    const std::optional<QString> none;
    // The servers' own password, so that a typed answer matches what the keyring would have
    // supplied.
    const std::optional<QString> plum = MailServers::password();
    QTest::newRow("the keyring's password") << true << true << none << true << 0;
    QTest::newRow("no keyring: asked and typed") << false << true << plum << true << 1;
    QTest::newRow("no keyring: asked, nothing typed") << false << true << none << false << 1;
    // The prompt is never reached here, even though an answer is ready, so the settings must be
    // checked before any asking.
    QTest::newRow("settings unusable: nothing asked") << false << false << plum << false << 0;
}

void VisitorNoticeTest::signOn()
{
    QFETCH(bool, keyringRunning);
    QFETCH(bool, settingsUsable);
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, signedOn);
    QFETCH(int, asked);
    // The data tag makes the file name unique for each row, for example "the keyring's
    // password.ini".
    Settings settings(
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini")));
    MailSettings mail = m_servers.settings();
    if (!settingsUsable)
        mail.smtpUrl = QStringLiteral("http://127.0.0.1");
    mail.write(settings);
    // The fake keyring already holds the right password under "gatehall". The first row shows it
    // is used without asking when the keyring runs, and the other rows show it is not used when
    // the keyring is off.
    QHash<QString, QString> keyring{{QStringLiteral("gatehall"), MailServers::password()}};
    MailPassword password(std::make_unique<FakeKeyring>(keyringRunning, &keyring));
    int timesAsked = 0;
    const std::optional<MailAccount> account =
        VisitorNotice::signOn(settings, password, [&](const QString &userName) {
            ++timesAsked;
            // QCOMPARE returns from the function that encloses it. Wrapping it in a void lambda
            // that is called at once keeps that return out of the prompt, which must return an
            // optional.
            [&] { QCOMPARE(userName, QStringLiteral("gatehall")); }();
            return typed;
        });
    QCOMPARE(account.has_value(), signedOn);
    QCOMPARE(timesAsked, asked);
    if (!signedOn)
        return;
    // Whether it came from the keyring or was typed, the account carries the servers' password and
    // the SMTP URL written to the settings.
    QCOMPARE(account->password, MailServers::password());
    QCOMPARE(account->settings.smtpUrl, mail.smtpUrl);
    // A password typed in is kept for this run: the next notice does not ask again.
    QCOMPARE(password.keptForThisRun(QStringLiteral("gatehall")), asked == 1);
    // A second sign-on, with a prompt that would answer nothing, must still succeed without
    // raising timesAsked. The keyring supplies the password in the first row, and the kept
    // password supplies it in the typed row.
    QVERIFY(VisitorNotice::signOn(settings, password, [&](const QString &) {
        ++timesAsked;
        return std::optional<QString>();
    }));
    QCOMPARE(timesAsked, asked);
}

void VisitorNoticeTest::sendAndRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<std::optional<NoticeFailure>>("failure");
    // The number column is checked only when it is 0 or more and a failure is expected. The
    // delivered column counts notices that reach the inbox besides the message saved beforehand.
    QTest::addColumn<int>("number"); // the transport's error number, where it is fixed
    QTest::addColumn<int>("delivered");
    const std::optional<NoticeFailure> none;
    QTest::newRow("sent and read") << QString() << none << 0 << 1;
    QTest::newRow("wrong password")
        << QStringLiteral("password") << std::optional(NoticeFailure::NoConnection) << -1 << 0;
    QTest::newRow("server down") << QStringLiteral("down")
                                 << std::optional(NoticeFailure::NoConnection) << -1 << 0;
    QTest::newRow("server never answers")
        << QStringLiteral("silent") << std::optional(NoticeFailure::NoConnection) << -1 << 0;
    // The server takes ASCII addresses only.
    QTest::newRow("recipient refused")
        << QStringLiteral("recipient") << std::optional(NoticeFailure::NotSent) << 55 << 0;
    QTest::newRow("inbox server down")
        << QStringLiteral("imap down") << std::optional(NoticeFailure::InboxUnread) << -1 << 1;
}

void VisitorNoticeTest::sendAndRead()
{
    QFETCH(QString, fault);
    QFETCH(std::optional<NoticeFailure>, failure);
    QFETCH(int, number);
    QFETCH(int, delivered);
    // One unread message is on the server before the notice, so a successful read returns two
    // messages in order of receipt.
    QVERIFY(m_servers.save("From: Anita Rao <anita@example.com>\r\nSubject: Waiting\r\n\r\n"
                           "Already here.\r\n"));
    MailSettings settings = m_servers.settings();
    // The short timeout lets the "silent" row give up after about two seconds instead of hanging
    // the run.
    settings.timeoutSeconds = 2;
    QString password = MailServers::password();
    QString address = QStringLiteral("gatehall@example.com");
    // It is declared outside the branch so that it keeps listening through sendAndRead. It never
    // sends anything, so the SMTP greeting never comes.
    QTcpServer silent;
    if (fault == QLatin1String("password")) {
        password = QStringLiteral("pear");
    } else if (fault == QLatin1String("down")) {
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort());
    } else if (fault == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort());
    } else if (fault == QLatin1String("imap down")) {
        settings.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(closedPort());
    } else if (fault == QLatin1String("recipient")) {
        address = QStringLiteral("jürgen@example.com");
    }
    // compose takes the address as given, even the non-ASCII one that the server refuses later.
    const MailNotice notice = VisitorNotice::compose(address, ravi(), kNow);
    QCOMPARE(notice.to, address);
    QCOMPARE(notice.subject, QStringLiteral("03-02-2026 / 09:15:00"));

    const NoticeOutcome outcome =
        VisitorNotice::sendAndRead(MailClient(settings, password), notice, kNow);
    QCOMPARE(outcome.failure, failure);
    QCOMPARE(outcome.ok(), !failure);
    if (number >= 0 && failure)
        QCOMPARE(outcome.detail.number, number);
    if (failure)
        QVERIFY(!outcome.detail.description.isEmpty());
    QVERIFY(!outcome.detail.description.contains(QLatin1String("plum")));
    // The saved message plus each delivered notice. Reading does not mark anything read, as
    // shownMessagesAreMarkedRead also shows.
    QCOMPARE(m_servers.unreadCount(), 1 + delivered);
    if (failure) {
        // No messages come back on any failure, even in the inbox row where the notice itself was
        // sent.
        QVERIFY(outcome.messages.isEmpty());
        return;
    }
    // The unread mail in order of receipt: the notice came last.
    QCOMPARE(outcome.messages.size(), 2);
    QCOMPARE(outcome.messages.at(0).subject, QStringLiteral("Waiting"));
    QCOMPARE(outcome.messages.at(1).subject, notice.subject);
    QCOMPARE(outcome.messages.at(1).body, notice.body);
}

void VisitorNoticeTest::shownMessagesAreMarkedRead()
{
    QVERIFY(m_servers.save("From: Anita Rao <anita@example.com>\r\nSubject: Waiting\r\n\r\n"
                           "Already here.\r\n"));
    // One client serves the first send, markRead and the second send.
    const MailClient client(m_servers.settings(), MailServers::password());
    const MailNotice notice =
        VisitorNotice::compose(QStringLiteral("gatehall@example.com"), ravi(), kNow);
    const NoticeOutcome outcome = VisitorNotice::sendAndRead(client, notice, kNow);
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.messages.size(), 2);
    // Reading leaves both unread; the one shown is marked read, the other stays unread.
    QCOMPARE(m_servers.unreadCount(), 2);
    // markRead takes a list of uids. Marking only the saved "Waiting" message leaves the first
    // notice unread.
    VisitorNotice::markRead(client, {outcome.messages.at(0).uid});
    QCOMPARE(m_servers.unreadCount(), 1);
    // This sends a second notice. Since kNow is unchanged, both unread notices carry the same
    // subject.
    const NoticeOutcome again = VisitorNotice::sendAndRead(client, notice, kNow);
    QVERIFY(again.ok());
    // The two notices; the message shown is not listed again.
    QCOMPARE(again.messages.size(), 2);
    for (const InboxMessage &message : again.messages)
        QCOMPARE(message.subject, notice.subject);
}

// No QApplication is needed, since only a core event loop drives the mail calls.
QTEST_GUILESS_MAIN(VisitorNoticeTest)
#include "tst_visitornotice.moc"
