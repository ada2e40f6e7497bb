// The mail client against real servers on 127.0.0.1 (Dovecot for IMAP, an SMTP server that
// delivers into the same mailbox), started by the test run; and the notice's texts.
#include "mail/MailClient.h"
#include "mail/MailNotice.h"
#include "mail/MailServers.h"
#include "mail/SilentSmtpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include <thread>

using namespace kest;
using namespace kest::test;

class MailClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void noticeTexts();
    void noticeSentReadsBackUnread();
    void noticeIsEncodedAsItIsLabelled_data();
    void noticeIsEncodedAsItIsLabelled();
    void inboxOfAnySizeIsRead_data();
    void inboxOfAnySizeIsRead();
    void inboxReadsEveryStructure_data();
    void inboxReadsEveryStructure();
    void unreadOnlyInOrderOfReceipt();
    void readingLeavesMailUnreadUntilShown();
    void emptyInbox();
    void failuresAreReportedNotFatal_data();
    void failuresAreReportedNotFatal();
    void cancelEndsWorkInFlight();
    void serverSilentAfterTheMessageEndsTheSendInTime();

private:
    // One handle on the tests' servers, shared by every test. Each test builds its MailClient from
    // its settings() and the servers' password().
    MailServers m_servers;
};

namespace {

// Reads a file from the samples directory beside the test, found with QFINDTESTDATA. A missing or
// unreadable file aborts the whole process through qFatal instead of failing a single test.
QByteArray sample(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("samples/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return file.readAll();
}

// Takes the subject of each message in list order. A QCOMPARE against an expected QStringList then
// checks both which messages came back and in what order.
QStringList subjectsOf(const QList<InboxMessage> &messages)
{
    QStringList subjects;
    for (const InboxMessage &message : messages)
        subjects << message.subject;
    return subjects;
}

// A message from Anita Rao with `subject`; with `attachment`, a multipart message whose
// attachment holds that many bytes (base64 in lines); `text` empty: no text part at all.
QByteArray message(const QByteArray &subject, const QByteArray &text, qsizetype attachment = 0)
{
    // The headers are fixed apart from the subject, and each ends in CRLF. The blank line that
    // closes the headers is added by whichever Content-Type branch follows.
    QByteArray head = "From: Anita Rao <anita@example.com>\r\nTo: gatehall@desk.example\r\n"
                      "Subject: "
        + subject + "\r\nDate: Mon, 02 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n";
    // Without an attachment the result is a single text/plain part whose body is `text`, even when
    // `text` is empty.
    if (attachment == 0)
        return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
    // Each attachment byte is a fixed formula of its index masked to 0..255. Every run builds the
    // same content without reading a file.
    QByteArray bytes(attachment, Qt::Uninitialized);
    for (qsizetype i = 0; i < attachment; ++i)
        bytes[i] = char((i * 7919) & 0xff);
    QByteArray encoded;
    const QByteArray base64 = bytes.toBase64();
    // The base64 is cut into lines of 76 characters, each ended by CRLF, and the reserve counts
    // two CRLF bytes per 76 characters. For 1 << 20 bytes: 349526 groups of four give 1398104
    // characters in 18397 lines, the last holding 8.
    encoded.reserve(base64.size() + base64.size() / 38);
    // mid() clips the last line to whatever is left, so it may be shorter than 76.
    for (qsizetype at = 0; at < base64.size(); at += 76)
        encoded += base64.mid(at, 76) + "\r\n";
    // The boundary is the literal word cut. Each part opens with --cut, and --cut-- after the
    // attachment closes the multipart body.
    QByteArray body = head + "Content-Type: multipart/mixed; boundary=\"cut\"\r\n\r\n";
    // An empty `text` leaves the multipart holding only the attachment, which is the case the
    // no-text row checks.
    if (!text.isEmpty())
        body += "--cut\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
    // The attachment part is labelled as a base64 PNG attachment, whatever bytes it actually
    // holds.
    body += "--cut\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"drawing.png\"\r\n\r\n"
        + encoded + "--cut--\r\n";
    return body;
}

// The visitor for every notice in this file, given positionally. noticeTexts shows which value
// lands in which labelled field of the body.
const VisitorDetails kVisitor{QStringLiteral("Ravi"),         QStringLiteral("Kumar"),
                              QStringLiteral("Shah"),         QStringLiteral("Acme Tools"),
                              QStringLiteral("12 Hill Road"), QStringLiteral("02212345678"),
                              QStringLiteral("02/03/2026")};

} // namespace

// Without the servers every test in the class is skipped instead of failing.
void MailClientTest::initTestCase()
{
    if (!m_servers.running())
        QSKIP("the tests' mail servers are not running (KEST_TEST_MAIL_DIR)");
}

// Runs before each test, which goes on only if m_servers.empty() returns true. Counts such as
// unreadCount() then reflect what that test alone put in.
void MailClientTest::init() { QVERIFY(m_servers.empty()); }

void MailClientTest::noticeTexts()
{
    // visitorWaiting takes the recipient, the visitor and the time the notice is for; nothing in
    // this test reaches a server.
    const MailNotice notice =
        MailNotice::visitorWaiting(QStringLiteral("emp@example.com"), kVisitor,
                                   QDateTime(QDate(2026, 7, 12), QTime(14, 5, 9)));
    QCOMPARE(notice.to, QStringLiteral("emp@example.com"));
    // The subject is the given time written month, day, four-digit year, then a slash and hours,
    // minutes and seconds, as the expected string shows for the time passed in.
    QCOMPARE(notice.subject, QStringLiteral("07-12-2026 / 14:05:09"));
    // The body is one line of fixed-width text. Blank runs of 13, 29, 25, 39 and 35 characters sit
    // between the labelled fields, and some labels carry their own trailing blanks, so the layout
    // is checked character for character.
    const QString expected = QString(13, QLatin1Char(' '))
        + QStringLiteral("This Person wants to meet you ") + QString(29, QLatin1Char(' '))
        + QStringLiteral("First Name=Ravi") + QString(25, QLatin1Char(' '))
        + QStringLiteral("Middle Name=Kumar    Last Name=Shah         Company =Acme Tools")
        + QString(39, QLatin1Char(' '))
        + QStringLiteral("Address=12 Hill Road  Contact Number =02212345678")
        + QString(35, QLatin1Char(' ')) + QStringLiteral("Date=02/03/2026");
    QCOMPARE(notice.body, expected);
    // No line break anywhere: the layout rests on the blanks alone.
    QVERIFY(!notice.body.contains(QLatin1Char('\n')));
}

void MailClientTest::noticeSentReadsBackUnread()
{
    // A real client against the tests' servers, signing in with the password the servers expect.
    const MailClient client(m_servers.settings(), MailServers::password());
    const MailNotice notice =
        MailNotice::visitorWaiting(QStringLiteral("gatehall@example.com"), kVisitor,
                                   QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0)));
    // send returns an empty optional on success, otherwise a failure whose description is printed
    // if the check fails.
    const auto failure = client.send(notice, QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0)));
    QVERIFY2(!failure, failure ? qPrintable(failure->description) : "");

    // The SMTP server delivers on its own time; the notice is there within seconds.
    InboxReading reading;
    // The comma expression stores each fresh reading and then tests it. QTRY repeats it until the
    // notice shows up or 10 seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        (reading = client.fetchUnread(), reading.ok() && !reading.messages.isEmpty()), 10000);
    // Exactly one message, because the mailbox was empty when the test began.
    QCOMPARE(reading.messages.size(), 1);
    const InboxMessage &read = reading.messages.constFirst();
    QCOMPARE(read.subject, notice.subject);
    QCOMPARE(read.body, notice.body);
    // The sender comes back as the desk's own sending address from the settings.
    QCOMPARE(read.senderName, QStringLiteral("gatehall@desk.example"));
    QVERIFY(read.received.isValid());
    // Still one unread on the server: fetchUnread listed the notice without marking it seen.
    QCOMPARE(m_servers.unreadCount(), 1);
}

void MailClientTest::noticeIsEncodedAsItIsLabelled_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QByteArray>("encoded"); // how the first accented letter goes out
    // Each row's expected bytes are the quoted-printable form of the UTF-8 bytes of the first
    // accented letter, whether or not the whole text fits Latin-1. Plain ASCII text is expected to
    // appear unchanged.
    QTest::newRow("within Latin-1")
        << QStringLiteral("Café Lakeside & Söhne") << QByteArray("Caf=C3=A9");
    QTest::newRow("beyond Latin-1")
        << QStringLiteral("Café Lakeside & Söhne, Łódź 東京") << QByteArray("Caf=C3=A9");
    QTest::newRow("ASCII only") << QStringLiteral("Lakeside Textiles") << QByteArray("Lakeside");
}

void MailClientTest::noticeIsEncodedAsItIsLabelled()
{
    QFETCH(QString, company);
    QFETCH(QByteArray, encoded);
    // A copy of the shared visitor with the company replaced. The first name is set to the
    // company's first word, so that word appears in a field of its own as well.
    VisitorDetails visitor = kVisitor;
    visitor.company = company;
    visitor.firstName = company.section(QLatin1Char(' '), 0, 0);
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 15, 0));
    const MailNotice notice =
        MailNotice::visitorWaiting(QStringLiteral("gatehall@example.com"), visitor, when);
    // The text goes out as UTF-8 bytes under the label utf-8, whatever characters it holds.
    const QByteArray composed =
        MailMessage::compose(notice, QStringLiteral("gatehall@desk.example"), when);
    // compose builds the raw message from the notice, a sender address and a time, so the charset
    // label and the encoding are checked here before any server is involved.
    QVERIFY2(composed.contains("charset=utf-8"), composed.constData());
    QVERIFY2(composed.contains(encoded), composed.constData());

    // Then the same notice goes through the servers; the decoded body must equal the notice's
    // body, characters beyond Latin-1 included.
    const MailClient client(m_servers.settings(), MailServers::password());
    const auto failure = client.send(notice, when);
    QVERIFY2(!failure, failure ? qPrintable(failure->description) : "");
    InboxReading reading;
    QTRY_VERIFY_WITH_TIMEOUT(
        (reading = client.fetchUnread(), reading.ok() && !reading.messages.isEmpty()), 10000);
    QCOMPARE(reading.messages.constFirst().body, notice.body);
    QVERIFY(reading.messages.constFirst().body.contains(company));
}

void MailClientTest::inboxOfAnySizeIsRead_data()
{
    QTest::addColumn<QString>("inbox");
    QTest::newRow("a 1 MB attachment") << QStringLiteral("1 MB");
    QTest::newRow("a 1 MB text on one line") << QStringLiteral("1 MB line");
    QTest::newRow("a 20 MB attachment") << QStringLiteral("20 MB");
    // 500 small messages test a long listing; the other rows test single messages that are large
    // or built oddly.
    QTest::newRow("500 messages") << QStringLiteral("500");
    QTest::newRow("a message with no text part") << QStringLiteral("no text");
}

void MailClientTest::inboxOfAnySizeIsRead()
{
    QFETCH(QString, inbox);
    // What goes into the mailbox, and the subject and text each message is listed with.
    QList<QByteArray> messages;
    QStringList subjects;
    QStringList texts;
    // 128 * 1024 copies of an eight-byte word make 1048576 bytes with no line break. The text is
    // built for every row but used only by the one-line row.
    const QByteArray oneLine = QByteArray("drawing ").repeated(128 * 1024);
    if (inbox == QLatin1String("1 MB")) {
        // 1 << 20 attachment bytes sit beside a short text part; the listing must show only the
        // text.
        messages << message("Drawing", "See the drawing.", 1 << 20);
        subjects << QStringLiteral("Drawing");
        texts << QStringLiteral("See the drawing.");
    } else if (inbox == QLatin1String("1 MB line")) {
        messages << message("One line", oneLine);
        subjects << QStringLiteral("One line");
        texts << QString::fromLatin1(oneLine);
    } else if (inbox == QLatin1String("20 MB")) {
        messages << message("Plans", "The plans, all of them.", 15 << 20); // 20 MB in base64
        subjects << QStringLiteral("Plans");
        texts << QString(); // a note in place of the text
    } else if (inbox == QLatin1String("500")) {
        for (int i = 1; i <= 500; ++i) {
            messages << message("Message " + QByteArray::number(i),
                                "Text " + QByteArray::number(i));
            subjects << QStringLiteral("Message %1").arg(i);
            texts << QStringLiteral("Text %1").arg(i);
        }
    } else {
        // {} gives an empty text, so message() writes no text part at all and the expected body is
        // empty.
        messages << message("Only a picture", {}, 2048);
        subjects << QStringLiteral("Only a picture");
        texts << QString();
    }
    // A plain message after them: reading goes on past every one of them.
    messages << message("After", "The last one.");
    subjects << QStringLiteral("After");
    texts << QStringLiteral("The last one.");
    // saveAll puts every message in before the client reads; the count check proves each one
    // landed and is unread.
    QVERIFY(m_servers.saveAll(messages));
    QCOMPARE(m_servers.unreadCount(), int(messages.size()));

    MailSettings settings = m_servers.settings();
    // A minute of time-out, far more than the failure tests use, leaves room for the 20 MB
    // transfer.
    settings.timeoutSeconds = 60;
    const InboxReading reading = MailClient(settings, MailServers::password()).fetchUnread();
    QVERIFY2(reading.ok(), qPrintable(reading.failure->description));
    // Subjects come back in the order saved, with the trailing plain message last.
    QCOMPARE(subjectsOf(reading.messages), subjects);
    for (qsizetype i = 0; i < reading.messages.size(); ++i) {
        const InboxMessage &read = reading.messages.at(i);
        QCOMPARE(read.senderName, QStringLiteral("Anita Rao"));
        // Every listed message carries a positive uid from the server.
        QVERIFY(read.uid > 0);
        // The 20 MB message is listed with a note in place of its text, so only the note's opening
        // is checked and the row's empty text is skipped.
        if (inbox == QLatin1String("20 MB") && i == 0) {
            QVERIFY2(read.body.startsWith(
                         QStringLiteral("This message is too large to be shown here (20.")),
                     qPrintable(read.body));
            continue;
        }
        // Every other body must match exactly. On a mismatch the message gives the index and both
        // lengths rather than the text itself.
        QVERIFY2(read.body == texts.at(i),
                 qPrintable(QStringLiteral("%1: %2 characters read, %3 sent")
                                .arg(i)
                                .arg(read.body.size())
                                .arg(texts.at(i).size())));
    }
    // All of it is still unread.
    QCOMPARE(m_servers.unreadCount(), int(messages.size()));
}

void MailClientTest::inboxReadsEveryStructure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QDateTime>("sent");

    QTest::newRow("plain ASCII with a display name")
        << QStringLiteral("first.eml") << QStringLiteral("First of three")
        << QStringLiteral("Anita Rao") << QStringLiteral("The first one.")
        << QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    QTest::newRow("no display name: the address")
        << QStringLiteral("third.eml") << QStringLiteral("Third of three")
        << QStringLiteral("carla@example.com") << QStringLiteral("The third one.")
        << QDateTime(QDate(2026, 3, 2), QTime(9, 2), Qt::UTC);
    QTest::newRow("multipart, quoted-printable ISO-8859-1 text, HTML and an attachment")
        << QStringLiteral("multipart-qp-latin1.eml") << QStringLiteral("Visitor badge")
        << QStringLiteral("Jürgen Müller")
        << QStringLiteral("Grüße aus München, \nbitte am Empfang abholen à la carte, Preis 5 £.")
        << QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // The subject and sender use MIME encoded-words and the body is base64 UTF-8; all three must
    // come back decoded.
    QTest::newRow("encoded-word subject and sender, base64 UTF-8 body")
        << QStringLiteral("encoded-word-subject.eml")
        << QStringLiteral("Empfang: Gäste für Herrn Müller été") << QStringLiteral("Иван Петров")
        << QStringLiteral("Ein Gast wartet im Foyer – bitte kommen.")
        << QDateTime(QDate(2026, 3, 2), QTime(11, 0), Qt::UTC);
    // With only an HTML part, the body given is that part's text.
    QTest::newRow("HTML only: its text")
        << QStringLiteral("html-only.eml") << QStringLiteral("Only HTML") << QStringLiteral("News")
        << QStringLiteral("Lunch is served.")
        << QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
}

void MailClientTest::inboxReadsEveryStructure()
{
    QFETCH(QString, file);
    QFETCH(QString, subject);
    QFETCH(QString, sender);
    QFETCH(QString, body);
    QFETCH(QDateTime, sent);

    // The parser alone reads the message's own date; through the server the date is the
    // server's time of receipt.
    const InboxMessage parsed = MailMessage::parse(sample(file));
    // parse reads raw bytes with no server and takes the Date header as the received time.
    // QDateTime equality compares instants, so the UTC expected values match whatever time spec
    // parse uses.
    QCOMPARE(parsed.received, sent);

    // The window runs from two seconds before the save to two seconds after the read, so the check
    // does not hinge on sub-second timing.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    // Each row puts in exactly one sample, and the read must list exactly that one.
    QVERIFY(m_servers.save(sample(file)));
    const InboxReading reading =
        MailClient(m_servers.settings(), MailServers::password()).fetchUnread();
    QVERIFY2(reading.ok(), qPrintable(reading.failure->description));
    QCOMPARE(reading.messages.size(), 1);
    const InboxMessage &read = reading.messages.constFirst();
    QCOMPARE(read.subject, subject);
    QCOMPARE(read.senderName, sender);
    QCOMPARE(read.body, body);
    QVERIFY2(read.received >= before && read.received <= QDateTime::currentDateTime().addSecs(2),
             qPrintable(read.received.toString(Qt::ISODate)));
}

void MailClientTest::unreadOnlyInOrderOfReceipt()
{
    // Saved in the order third, first, second, which is not the order of their own dates.
    for (const char *name : {"third.eml", "first.eml", "second.eml"})
        QVERIFY(m_servers.save(sample(QString::fromLatin1(name))));
    // markRead picks the message by its subject, leaving only the other two unread.
    QVERIFY(m_servers.markRead(QStringLiteral("First of three")));
    const InboxReading reading =
        MailClient(m_servers.settings(), MailServers::password()).fetchUnread();
    QVERIFY(reading.ok());
    // In the order the server received them, not by their own dates.
    QCOMPARE(subjectsOf(reading.messages),
             (QStringList{QStringLiteral("Third of three"), QStringLiteral("Second of three")}));
    // uids rise in order of receipt, the order the listing follows.
    QVERIFY(reading.messages[0].uid < reading.messages[1].uid);
}

void MailClientTest::readingLeavesMailUnreadUntilShown()
{
    for (const char *name : {"first.eml", "second.eml"})
        QVERIFY(m_servers.save(sample(QString::fromLatin1(name))));
    const MailClient client(m_servers.settings(), MailServers::password());
    // Two listings in a row return the same two messages, and the server still counts two unread,
    // so reading alone changes nothing.
    const InboxReading first = client.fetchUnread();
    QCOMPARE(first.messages.size(), 2);
    QCOMPARE(m_servers.unreadCount(), 2);
    QCOMPARE(client.fetchUnread().messages.size(), 2);

    // markSeen returns a failure only when it fails, so the negation means it went through. It
    // takes the uid that the listing gave.
    QVERIFY(!client.markSeen(first.messages[0].uid));
    QCOMPARE(m_servers.unreadCount(), 1);
    // The next listing leaves out the message marked seen.
    QCOMPARE(subjectsOf(client.fetchUnread().messages),
             QStringList{QStringLiteral("Second of three")});
}

void MailClientTest::emptyInbox()
{
    // One message is there but marked read: the mailbox is not empty, yet nothing in it is unread.
    QVERIFY(m_servers.save(sample(QStringLiteral("first.eml"))));
    QVERIFY(m_servers.markRead(QStringLiteral("First of three")));
    const InboxReading reading =
        MailClient(m_servers.settings(), MailServers::password()).fetchUnread();
    QVERIFY(reading.ok());
    // Nothing unread is a success with an empty list, not a failure.
    QVERIFY(reading.messages.isEmpty());
}

void MailClientTest::failuresAreReportedNotFatal_data()
{
    QTest::addColumn<QString>("server");
    // timedOut is expected only in the row where the server accepts the connection and then never
    // answers.
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("wrong password") << QStringLiteral("wrong password") << false;
    QTest::newRow("server down") << QStringLiteral("down") << false;
    QTest::newRow("server never answers") << QStringLiteral("silent") << true;
}

void MailClientTest::failuresAreReportedNotFatal()
{
    QFETCH(QString, server);
    QFETCH(bool, timedOut);
    MailSettings settings = m_servers.settings();
    // Two seconds of time-out keep the silent row short; the elapsed bound further down depends on
    // it.
    settings.timeoutSeconds = 2;
    QString password = MailServers::password();
    // Takes connections and never says a word.
    QTcpServer silent;
    if (server == QLatin1String("wrong password")) {
        // A password the servers reject, while the URLs stay those of the real servers.
        password = QStringLiteral("pear");
    } else if (server == QLatin1String("down")) {
        // Both URLs point at the port closedPort() returns; for this row the expected failure is
        // not a time-out.
        const int port = closedPort();
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(port);
        settings.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(port);
    } else {
        // The QTcpServer listens on a free local port. The system queues connections to it, but
        // nothing ever answers, so the client waits out its time-out.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort());
        settings.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(silent.serverPort());
    }
    // A message waits in the mailbox, so a failed read cannot pass for an empty inbox. The final
    // count also shows the failed send added nothing.
    QVERIFY(m_servers.save(sample(QStringLiteral("first.eml"))));
    const MailClient client(settings, password);

    QElapsedTimer timer;
    timer.start();
    // send and then fetchUnread run one after the other on this thread, and the timer spans both.
    const auto sent =
        client.send(MailNotice::visitorWaiting(QStringLiteral("gatehall@example.com"), kVisitor,
                                               QDateTime::currentDateTime()),
                    QDateTime::currentDateTime());
    // A failure must come back with a non-zero number, a non-empty description and the row's
    // timedOut flag.
    QVERIFY(sent);
    QVERIFY(sent->number != 0);
    QVERIFY(!sent->description.isEmpty());
    QCOMPARE(sent->timedOut, timedOut);

    // Reading fails the same way and lists nothing, though one message is there.
    const InboxReading reading = client.fetchUnread();
    QVERIFY(!reading.ok());
    QVERIFY(reading.messages.isEmpty());
    QCOMPARE(reading.failure->timedOut, timedOut);
    // Each gives up within the time-out of 2 seconds (and some slack for a busy machine).
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The description must not echo the password used, whether it was right or wrong.
    QVERIFY(!sent->description.contains(password));
    // Only the sample is there: the failed send delivered nothing.
    QCOMPARE(m_servers.unreadCount(), 1);
}

void MailClientTest::cancelEndsWorkInFlight()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    MailSettings settings = m_servers.settings();
    // Only reading goes to the silent server. With a 60-second time-out, a quick end can only come
    // from cancel().
    settings.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(silent.serverPort());
    settings.timeoutSeconds = 60;
    MailClient client(settings, MailServers::password());
    QElapsedTimer timer;
    timer.start();
    InboxReading reading;
    // fetchUnread blocks on a second thread. `reading` is written by that thread and read here
    // only after join().
    std::thread worker([&] { reading = client.fetchUnread(); });
    // The reading is in flight once the silent server has its connection.
    const bool connected = silent.waitForNewConnection(10000);
    // cancel() is called from this thread while the worker waits on the silent connection.
    client.cancel();
    worker.join();
    // Checked only after join(). A QVERIFY that returned while the thread was still joinable would
    // make std::thread's destructor call std::terminate.
    QVERIFY(connected);
    QVERIFY(!reading.ok());
    // A cancelled read is a failure but not a time-out, and it ends well inside 5 seconds.
    QVERIFY(!reading.failure->timedOut);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void MailClientTest::serverSilentAfterTheMessageEndsTheSendInTime()
{
    // The server takes the message and never answers for it, nor for the goodbye.
    SilentSmtpServer silent;
    // A port above zero shows the silent SMTP server is listening.
    QVERIFY(silent.port() > 0);
    MailSettings settings = m_servers.settings();
    settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(silent.port());
    // With 3 seconds the bound below is 3000 + 1500 = 4500 ms. If waiting for the reply to the
    // message and for the reply to the goodbye each took the full time-out, the send would last at
    // least 6 s and fail the bound.
    settings.timeoutSeconds = 3;
    const MailClient client(settings, MailServers::password());
    QElapsedTimer timer;
    timer.start();
    const auto sent =
        client.send(MailNotice::visitorWaiting(QStringLiteral("gatehall@example.com"), kVisitor,
                                               QDateTime::currentDateTime()),
                    QDateTime::currentDateTime());
    const qint64 elapsed = timer.elapsed();
    // messageRead() shows the whole message reached the server, so the time-out came after the
    // data rather than before it.
    QVERIFY(silent.messageRead());
    QVERIFY(sent);
    QVERIFY(sent->timedOut);
    // The whole send, goodbye included, within the time-out (and a little for a busy machine).
    QVERIFY2(elapsed < settings.timeoutSeconds * 1000 + 1500, qPrintable(QString::number(elapsed)));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, which is enough for these tests because they show
// no widgets.
QTEST_GUILESS_MAIN(MailClientTest)
#include "tst_mailclient.moc"
