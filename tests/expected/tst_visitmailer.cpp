// The mail expected visits bring, against the tests' mail servers: the invitation a visitor
// announced with a mail address receives (its QR image read back as the invitation code), the
// host's notice when an expected visitor arrives, and nothing when the site's settings say no.
#include "audit/AuditTrail.h"
#include "calendar/InvitationMessage.h"
#include "calendar/VisitMailer.h"
#include "expected/ExpectedVisitStore.h"
#include "expected/InvitationSettings.h"
#include "mail/FakeKeyring.h"
#include "mail/MailClient.h"
#include "mail/MailPassword.h"
#include "mail/MailServers.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"
#include "visitors/PassCode.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gmime/gmime.h>

using namespace kest;
using namespace kest::test;

namespace {

// The desk clock is set to 08:00 of this day; the invitations below are mostly for this day or the
// next.
const QDate kToday(2026, 3, 2);
// A two-line address; the plain text must keep its line break.
const QString kSiteAddress = QStringLiteral("Gate 2, Harbour Road\nPort Town 600001");

// What a received message holds, read with GMime as a mail program reads it.
struct Received
{
    // Each To address is appended with no separator, so with a single recipient this is exactly
    // that address.
    QString to; // the addresses of To, as GMime lists them
    int toCount = 0;
    QStringList headerNames;
    QString subject;
    QString plain;
    QString html;
    QByteArray png;
    QString pngContentId;
    // Set only when a multipart/related part is met.
    QString relatedType; // the type parameter of the multipart/related
};

QString textOf(GMimeObject *part)
{
    // The text GMime hands back is allocated for the caller and freed with g_free once it has been
    // copied.
    char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    QString result = QString::fromUtf8(text);
    g_free(text);
    // The lines as the reader shows them (the message travels with CRLF).
    return result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Walks the MIME tree depth first and keeps the text/plain, text/html and image/png leaves. A
// later part of the same type overwrites an earlier one.
void walk(GMimeObject *object, Received &received)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeContentType *type = g_mime_object_get_content_type(object);
        if (g_mime_content_type_is_type(type, "multipart", "related"))
            received.relatedType =
                QString::fromUtf8(g_mime_content_type_get_parameter(type, "type"));
        const int count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
        for (int i = 0; i < count; ++i)
            walk(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), received);
        return;
    }
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (g_mime_content_type_is_type(type, "text", "plain")) {
        received.plain = textOf(object);
    } else if (g_mime_content_type_is_type(type, "text", "html")) {
        received.html = textOf(object);
    } else if (g_mime_content_type_is_type(type, "image", "png")) {
        received.pngContentId = QString::fromUtf8(g_mime_object_get_content_id(object));
        GMimeStream *stream = g_mime_stream_mem_new();
        // The data wrapper writes the content decoded from its transfer encoding, so `png` holds
        // the image's bytes.
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(object)), stream);
        GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
        // The bytes are copied before the memory stream that owns them is released.
        received.png = QByteArray(reinterpret_cast<const char *>(bytes->data), bytes->len);
        g_object_unref(stream);
    }
}

// Parses raw mail as a mail program would. On a parse failure the Received comes back empty, so
// the comparisons that follow fail instead of crashing.
Received read(const QByteArray &raw)
{
    g_mime_init();
    Received received;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(raw.constData(), raw.size());
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return received;
    InternetAddressList *to = g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO);
    received.toCount = internet_address_list_length(to);
    for (int i = 0; i < received.toCount; ++i) {
        InternetAddress *address = internet_address_list_get_address(to, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            received.to += QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    // Header names are lowercased so the checks for injected headers match whatever case the
    // sender used.
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i)
        received.headerNames << QString::fromUtf8(g_mime_header_get_name(
                                                      g_mime_header_list_get_header_at(headers, i)))
                                    .toLower();
    received.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    walk(g_mime_message_get_mime_part(message), received);
    g_object_unref(message);
    return received;
}

// What zbarimg reads from the picture.
QString decodeQr(const QImage &image, QString *errors)
{
    // zbarimg reads a file, so the image is saved into a temporary directory that is removed on
    // return.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file)) {
        *errors = QStringLiteral("the picture could not be written");
        return {};
    }
    QProcess process;
    // --raw prints only the decoded data, without the symbology name, and -q silences the status
    // lines.
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!process.waitForStarted()) {
        *errors = QStringLiteral("zbarimg is missing (zbar-tools)");
        return {};
    }
    // Waits up to 60 seconds. Standard error counts as the failure only when zbarimg exits
    // non-zero, and the output is trimmed of its line end.
    process.waitForFinished(60000);
    *errors =
        process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A visitor with a mail address, hosted by the seeded E001, on the given day.
ExpectedVisit visitOn(const QDate &day)
{
    ExpectedVisit visit;
    visit.firstName = QStringLiteral("Priya");
    visit.lastName = QStringLiteral("Menon");
    visit.company = QStringLiteral("Acme Ltd");
    visit.email = QStringLiteral("priya@acme.example");
    visit.employeeId = QStringLiteral("E001");
    visit.purpose = QStringLiteral("Official");
    visit.date = day;
    return visit;
}

struct MailerDesk
{
    // password is built with a pointer to keyring, which is declared first and so already exists.
    // mailer is declared after desk and password and is built once both are ready.
    explicit MailerDesk(const MailServers &servers)
        : password(std::make_unique<FakeKeyring>(true, &keyring))
    {
        // The desk sends through the tests' mail servers; the keyring holds their password under
        // "gatehall", and the clock stands at 08:00.
        servers.settings().write(desk.settings);
        keyring.insert(QStringLiteral("gatehall"), MailServers::password());
        desk.clock.set(QDateTime(kToday, QTime(8, 0)));
        desk.ctx.session.userName = QStringLiteral("DESK1");
        SeedData seed(desk.database);
        seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"))
            .employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                      QStringLiteral("Rao"), QStringLiteral("FIN"));
        seeded = desk.database.ok() && seed.ok();
        // The mailer is never given a password by asking; it must come from the keyring.
        mailer.askPassword = [](const QString &) { return std::optional<QString>(); };
    }

    bool setSettings(bool mailVisitor, bool notifyHost)
    {
        InvitationMailSettings settings;
        settings.mailVisitor = mailVisitor;
        settings.siteAddress = kSiteAddress;
        settings.notifyHostOnArrival = notifyHost;
        // Written as the user CHIEF.
        return InvitationSettings(desk.ctx.db, QStringLiteral("CHIEF")).write(settings).ok();
    }
    qint64 announce(const ExpectedVisit &visit)
    {
        const auto stored =
            ExpectedVisitStore(desk.ctx.db, QStringLiteral("DESK1")).announce(visit, kToday);
        // 0 stands for a failed announcement; the tests check that the id is above 0.
        return stored.ok() ? stored.value : 0;
    }

    QHash<QString, QString> keyring;
    TestDesk desk;
    MailPassword password;
    VisitMailer mailer{desk.ctx, password};
    bool seeded = false;
};

} // namespace

class VisitMailerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void invitationCarriesTheCodeAsTextAndQrImage_data();
    void invitationCarriesTheCodeAsTextAndQrImage();
    void noInvitation_data();
    void noInvitation();
    void severalInvitationsGoOneAfterAnother();
    void failureIsToldAndTheVisitStays();
    void outsideTextCannotAddHeaders();
    void onlyPlainAddressesAreMailed_data();
    void onlyPlainAddressesAreMailed();
    void hostIsToldAtOnceWhenAsked_data();
    void hostIsToldAtOnceWhenAsked();
    void settingsAreStoredAndAudited();

private:
    QList<InboxMessage> unread() const;
    MailServers m_servers;
};

void VisitMailerTest::initTestCase()
{
    // Without the mail servers, every test would fail, so the whole run stops here.
    if (!m_servers.running())
        QFAIL("the tests' mail servers are not running (ctest starts them)");
}

// Each test function starts only when the servers hold no mail, so one test's messages cannot
// count in another.
void VisitMailerTest::init() { QVERIFY(m_servers.empty()); }

QList<InboxMessage> VisitMailerTest::unread() const
{
    const InboxReading reading =
        MailClient(m_servers.settings(), MailServers::password()).fetchUnread();
    if (!reading.ok())
        qWarning("inbox: %s", qPrintable(reading.failure->description));
    return reading.messages;
}

void VisitMailerTest::invitationCarriesTheCodeAsTextAndQrImage_data()
{
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("until");
    QTest::addColumn<QString>("when");
    // Both rows announce the visit for tomorrow, Tuesday 3 March 2026. A window gives "between …
    // and …"; with no times the day ends with a full stop.
    QTest::newRow("a time window")
        << QTime(10, 0) << QTime(11, 30)
        << QStringLiteral("Tuesday, 3 March 2026, between 10:00 and 11:30");
    QTest::newRow("any time of the day")
        << QTime() << QTime() << QStringLiteral("Tuesday, 3 March 2026.");
}

void VisitMailerTest::invitationCarriesTheCodeAsTextAndQrImage()
{
    QFETCH(QTime, from);
    QFETCH(QTime, until);
    QFETCH(QString, when);
    MailerDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(d.setSettings(true, false));
    ExpectedVisit visit = visitOn(kToday.addDays(1));
    visit.from = from;
    visit.until = until;
    const qint64 id = d.announce(visit);
    QVERIFY(id > 0);

    QSignalSpy finished(&d.mailer, &VisitMailer::finished);
    // The return is the number of invitations set on their way; sending goes on afterwards, and
    // finished marks its end.
    QCOMPARE(d.mailer.inviteVisitors({id}), 1);
    QVERIFY(finished.wait(20000));
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));

    const QList<InboxMessage> messages = unread();
    QCOMPARE(messages.size(), 1);
    const Received received = read(messages.first().raw);
    QCOMPARE(received.to, QStringLiteral("priya@acme.example"));
    QCOMPARE(received.subject, QStringLiteral("Your visit on Tuesday, 3 March 2026"));

    const auto secret = PassCode::ofDatabase(d.desk.ctx.db);
    QVERIFY(secret.ok());
    // The expected code is rebuilt from the database's secret for this visit and its day.
    const QString code = secret.value.invitationCode().payloadFor(id, visit.date);
    // The plain text carries the day, the host, the site's address and the code.
    QVERIFY2(received.plain.contains(when), qPrintable(received.plain));
    QVERIFY2(received.plain.contains(QStringLiteral("Host: Anil Rao")), qPrintable(received.plain));
    QVERIFY2(received.plain.contains(QStringLiteral("Gate 2, Harbour Road\nPort Town 600001")),
             qPrintable(received.plain));
    QVERIFY2(received.plain.contains(code), qPrintable(received.plain));

    // The HTML text shows the image that travels with it.
    QCOMPARE(received.relatedType, QStringLiteral("text/html"));
    QVERIFY(!received.pngContentId.isEmpty());
    QVERIFY2(received.html.contains(QStringLiteral("src=\"cid:%1\"").arg(received.pngContentId)),
             qPrintable(received.html));
    const QImage image = QImage::fromData(received.png, "PNG");
    QVERIFY(!image.isNull());
    QString errors;
    const QString decoded = decodeQr(image, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // The picture must carry exactly the code printed in the text, and that code must read back as
    // this visit and day.
    QCOMPARE(decoded, code);
    const InvitationCode::Reading reading = secret.value.invitationCode().read(decoded);
    QCOMPARE(reading.visitId, std::optional<qint64>(id));
    QCOMPARE(reading.day, visit.date);
}

void VisitMailerTest::noInvitation_data()
{
    QTest::addColumn<bool>("settingOn");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("setting off") << false << QStringLiteral("priya@acme.example") << false;
    QTest::newRow("no mail address") << true << QString() << false;
    QTest::newRow("cancelled before it went")
        << true << QStringLiteral("priya@acme.example") << true;
}

void VisitMailerTest::noInvitation()
{
    QFETCH(bool, settingOn);
    QFETCH(QString, email);
    QFETCH(bool, cancelled);
    MailerDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(d.setSettings(settingOn, false));
    ExpectedVisit visit = visitOn(kToday);
    visit.email = email;
    const qint64 id = d.announce(visit);
    QVERIFY(id > 0);
    if (cancelled)
        QVERIFY(ExpectedVisitStore(d.desk.ctx.db).cancel(id).value);

    QCOMPARE(d.mailer.inviteVisitors({id}), 0);
    QVERIFY(!d.mailer.isBusy());
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QCOMPARE(unread().size(), 0);
}

void VisitMailerTest::severalInvitationsGoOneAfterAnother()
{
    MailerDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(d.setSettings(true, false));
    QList<qint64> ids;
    for (const QString &address :
         {QStringLiteral("one@acme.example"), QStringLiteral("two@acme.example"),
          QStringLiteral("three@acme.example")}) {
        ExpectedVisit visit = visitOn(kToday);
        visit.email = address;
        ids << d.announce(visit);
    }
    QSignalSpy finished(&d.mailer, &VisitMailer::finished);
    // The second batch waits for the first, which is on its way.
    QCOMPARE(d.mailer.inviteVisitors(ids.mid(0, 2)), 2);
    QCOMPARE(d.mailer.inviteVisitors(ids.mid(2)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QVERIFY(!d.mailer.isBusy());
    QStringList to;
    for (const InboxMessage &message : unread())
        to << read(message.raw).to;
    // The addresses are sorted because the order in which the mail arrives is not checked.
    to.sort();
    QCOMPARE(to,
             (QStringList{QStringLiteral("one@acme.example"), QStringLiteral("three@acme.example"),
                          QStringLiteral("two@acme.example")}));
}

void VisitMailerTest::failureIsToldAndTheVisitStays()
{
    MailerDesk d(m_servers);
    QVERIFY(d.seeded);
    MailSettings settings = m_servers.settings();
    // closedPort() supplies the port for an SMTP address on the local host, and sending there
    // fails. One message names the visitor, and the visit stays expected.
    settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort());
    settings.write(d.desk.settings);
    QVERIFY(d.setSettings(true, false));
    const qint64 id = d.announce(visitOn(kToday));

    QSignalSpy finished(&d.mailer, &VisitMailer::finished);
    QCOMPARE(d.mailer.inviteVisitors({id}), 1);
    QVERIFY(finished.wait(20000));
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY2(d.desk.messenger.lastText().contains(QStringLiteral("the invitation to Priya Menon")),
             qPrintable(d.desk.messenger.lastText()));
    const auto stored = ExpectedVisitStore(d.desk.ctx.db).visit(id);
    QVERIFY(stored.ok() && stored.value);
    QCOMPARE(stored.value->state, ExpectedState::Expected);
}

// CR LF inside the visitor's name, the host and the site address must stay within the text: the
// mail keeps a single To, none of the four injected headers appear, and the code is still in the
// body.
void VisitMailerTest::outsideTextCannotAddHeaders()
{
    VisitorInvitation invitation;
    invitation.to = QStringLiteral("priya@acme.example");
    invitation.visitorName = QStringLiteral("Priya\r\nBcc: intruder@evil.example\r\nX-Evil: 1");
    invitation.date = kToday;
    invitation.hostName = QStringLiteral("Anil\r\nCc: other@evil.example");
    invitation.siteAddress = QStringLiteral("Gate 2\r\nReply-To: evil@evil.example");
    invitation.code = QStringLiteral("KESTINV-1-20260302-0011223344556677");
    // compose is called directly with a sender and a time, so no server is needed.
    const Received received = read(InvitationMessage::compose(
        invitation, QStringLiteral("gatehall@desk.example"), QDateTime(kToday, QTime(8, 0))));
    QCOMPARE(received.toCount, 1);
    QCOMPARE(received.to, invitation.to);
    for (const QString &header : {QStringLiteral("bcc"), QStringLiteral("cc"),
                                  QStringLiteral("x-evil"), QStringLiteral("reply-to")})
        QVERIFY2(!received.headerNames.contains(header), qPrintable(header));
    QVERIFY(received.plain.contains(invitation.code));
}

void VisitMailerTest::onlyPlainAddressesAreMailed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sendable");
    // Refused are an address with a line break, an address with a tab, and a domain without a dot.
    QTest::newRow("plain") << QStringLiteral("priya@acme.example") << true;
    QTest::newRow("a line break") << QStringLiteral(
        "priya\r\nRCPT TO:<x@evil.example>@acme.example")
                                  << false;
    QTest::newRow("a tab") << QStringLiteral("priya\t@acme.example") << false;
    QTest::newRow("no domain") << QStringLiteral("priya@acme") << false;
}

void VisitMailerTest::onlyPlainAddressesAreMailed()
{
    QFETCH(QString, address);
    QFETCH(bool, sendable);
    QCOMPARE(InvitationMessage::canSendTo(address), sendable);
}

void VisitMailerTest::hostIsToldAtOnceWhenAsked_data()
{
    QTest::addColumn<bool>("settingOn");
    QTest::newRow("setting on") << true;
    QTest::newRow("setting off") << false;
}

void VisitMailerTest::hostIsToldAtOnceWhenAsked()
{
    QFETCH(bool, settingOn);
    MailerDesk d(m_servers);
    QVERIFY(d.seeded);
    QVERIFY(d.setSettings(false, settingOn));
    VisitorDetails visitor;
    visitor.firstName = QStringLiteral("Priya");
    visitor.lastName = QStringLiteral("Menon");
    visitor.company = QStringLiteral("Acme Ltd");
    visitor.meetingDate = QStringLiteral("02-03-2026");

    QSignalSpy finished(&d.mailer, &VisitMailer::finished);
    // notifyHost returns whether a notice goes out; with the setting off it returns false at once,
    // the mailer stays idle and the inbox stays empty.
    QCOMPARE(d.mailer.notifyHost(QStringLiteral("anil.rao@office.example"), visitor), settingOn);
    if (!settingOn) {
        QVERIFY(!d.mailer.isBusy());
        QCOMPARE(unread().size(), 0);
        return;
    }
    QVERIFY(finished.wait(20000));
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
    const QList<InboxMessage> messages = unread();
    QCOMPARE(messages.size(), 1);
    // The same notice "Send Mail" sends.
    const MailNotice notice = MailNotice::visitorWaiting(QStringLiteral("anil.rao@office.example"),
                                                         visitor, d.desk.clock.now());
    QCOMPARE(messages.first().subject, notice.subject);
    QCOMPARE(messages.first().body, notice.body);
    QCOMPARE(read(messages.first().raw).to, QStringLiteral("anil.rao@office.example"));
}

void VisitMailerTest::settingsAreStoredAndAudited()
{
    TestDesk desk;
    QVERIFY(desk.database.ok());
    const InvitationSettings settings(desk.ctx.db, QStringLiteral("CHIEF"));
    // Before any write, the reading equals a default-constructed InvitationMailSettings.
    QCOMPARE(settings.read().value, InvitationMailSettings());

    InvitationMailSettings wanted;
    wanted.mailVisitor = true;
    wanted.siteAddress = kSiteAddress;
    QVERIFY(settings.write(wanted).ok());
    QCOMPARE(settings.read().value, wanted);
    // Another desk reads the same.
    QCOMPARE(InvitationSettings(desk.ctx.db).read().value, wanted);

    // The second write turns the visitor mail off and the arrival notice on, and leaves the site
    // address as it was.
    wanted.mailVisitor = false;
    wanted.notifyHostOnArrival = true;
    QVERIFY(settings.write(wanted).ok());
    QCOMPARE(settings.read().value, wanted);

    const auto entries = AuditTrail(desk.ctx.db).entries();
    QVERIFY(entries.ok());
    QStringList written;
    for (const AuditEntry &entry : entries.value) {
        // Only the settings-changed entries are kept, in their order, as "user subject: details".
        if (entry.action == auditActionName(AuditAction::SettingsChanged))
            written << entry.user + QLatin1Char(' ') + entry.subject + QStringLiteral(": ")
                    + entry.details;
    }
    // Each write logs one entry per field it changed. The first logs the mail and the address, not
    // the notice still off; the second logs the mail and the notice, not the unchanged address.
    QCOMPARE(written,
             (QStringList{QStringLiteral("CHIEF invitation mail: off -> on"),
                          QStringLiteral("CHIEF site address: changed"),
                          QStringLiteral("CHIEF invitation mail: on -> off"),
                          QStringLiteral("CHIEF arrival notice: off -> on")}));
}

QTEST_MAIN(VisitMailerTest)
#include "tst_visitmailer.moc"
