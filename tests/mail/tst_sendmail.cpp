// "&Send Mail" on the visitor entry panel against the tests' mail servers: the address check,
// the notice, the inbox beside the panel, failures that leave the desk running, the password
// and the mail settings.
#include "desk/PanelHost.h"
#include "mail/FakeKeyring.h"
#include "mail/InboxView.h"
#include "mail/MailPassword.h"
#include "mail/MailServers.h"
#include "mail/MailSettingsDialog.h"
#include "mail/SendMailCommand.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/VisitorEntryPanel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The same sample loader as the client tests: a missing file aborts the run through qFatal.
QByteArray sample(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("samples/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return file.readAll();
}

// The entry panel with a visitor typed in, the command, and the mail account on the servers.
struct MailDesk
{
    // keyringRunning false is what the password test uses to make the desk ask for the password.
    // keyring is declared before password, so the hash already exists when the FakeKeyring
    // receives its address.
    explicit MailDesk(const MailServers &servers, bool keyringRunning = true)
        : password(std::make_unique<FakeKeyring>(keyringRunning, &keyring))
    {
        // The panel goes into the host, and the context is given the host, before the command is
        // made from that context.
        host.addPanel(panel);
        desk.ctx.host = &host;
        // The desk's settings store gets the servers' settings, and the keyring gets the servers'
        // password under the account's user name. A run therefore signs on unless a test changes
        // either.
        servers.settings().write(desk.settings);
        keyring.insert(QStringLiteral("gatehall"), MailServers::password());
        // The command works in the panel's side area and receives the panel as its last argument.
        command = new SendMailCommand(desk.ctx, panel->sideArea(), password, panel);
        // What the window does when the address is right.
        QObject::connect(command, &SendMailCommand::inboxWanted, panel, [this] {
            // Shown alone and then compact: the arrangement the tests check with isCompact().
            panel->showAlone();
            panel->setCompactLayout(true);
        });
        // Stands in for the confirmation box: records each notice offered and answers with
        // answerSend.
        command->confirm = [this](const MailNotice &notice) {
            confirmed << notice;
            return answerSend;
        };
        // Stands in for the password prompt: counts each call and returns typedPassword. That
        // stays empty, meaning no password was given, unless a test sets it.
        command->askPassword = [this](const QString &) -> std::optional<QString> {
            ++asked;
            return typedPassword;
        };
        // The fields are filled only after prepareAtStartUp() has run.
        panel->prepareAtStartUp();
        setText("txtVisitorFirstName", QStringLiteral("Ravi"));
        setText("txtVisitorMiddleName", QStringLiteral("Kumar"));
        setText("txtVisitorLastName", QStringLiteral("Shah"));
        setText("txtCompany", QStringLiteral("Acme Tools"));
        setText("txtcontact", QStringLiteral("02212345678"));
        // The address field is a QPlainTextEdit, unlike the line edits filled by setText.
        panel->findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))
            ->setPlainText(QStringLiteral("12 Hill Road"));
        setText("txtEmail", QStringLiteral("gatehall@example.com"));
        // Calls QWidget::show by name on the host.
        host.QWidget::show();
    }

    // Finds a line edit by object name. A wrong name gives findChild's null pointer, which the
    // call then dereferences.
    void setText(const char *name, const QString &text)
    {
        panel->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
    }
    QString text(const char *name) const
    {
        return panel->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    }
    // "&Send Mail" as the window runs it: the panel's address and visitor.
    void run() { command->run(panel->form().email, panel->visitorDetails()); }
    // Runs "&Send Mail" and waits until the mail is done.
    bool runAndWait()
    {
        // The spy exists before run(), so a finished signal is caught however soon it comes.
        QSignalSpy finished(command, &SendMailCommand::finished);
        run();
        // Not busy right after run() means nothing was started, for example a refused address or a
        // declined confirmation. There is then nothing to wait for.
        if (!command->isBusy())
            return false;
        // Spins the event loop for up to 30 s until the command reports it is done.
        return finished.wait(30000);
    }

    // Stands in for the system keyring; tests overwrite its entry to give the desk a password the
    // servers refuse.
    QHash<QString, QString> keyring;
    TestDesk desk;
    PanelHost host;
    // Built from desk.ctx in its default member initializer, which works because desk is declared,
    // and so constructed, before it.
    VisitorEntryPanel *panel = new VisitorEntryPanel(desk.ctx);
    MailPassword password;
    SendMailCommand *command = nullptr;
    QList<MailNotice> confirmed;
    // The confirmation is accepted unless a test sets this to false.
    bool answerSend = true;
    int asked = 0;
    std::optional<QString> typedPassword;
};

} // namespace

class SendMailTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void wrongAddressChangesNothing_data();
    void wrongAddressChangesNothing();
    void noticeGoesAndInboxIsListed();
    void clickingASubjectShowsIt();
    void largeUnreadMailIsListedAfterTheNotice();
    void cancelSendsNothing();
    void emptyInboxKeepsCaptionAndText();
    void failuresKeepTheDeskRunning_data();
    void failuresKeepTheDeskRunning();
    void closingWhileMailIsOnItsWay();
    void withoutKeyringThePasswordIsAskedOnce();
    void openingTheEntryPanelHidesTheInbox();
    void settingsDialogKeepsSettingsAndPasswordApart();
    void settingsDialogTabsThroughTheFieldsAsShown();

private:
    MailServers m_servers;
};

void SendMailTest::initTestCase()
{
    if (!m_servers.running())
        QSKIP("the tests' mail servers are not running (KEST_TEST_MAIL_DIR)");
}

void SendMailTest::init() { QVERIFY(m_servers.empty()); }

void SendMailTest::wrongAddressChangesNothing_data()
{
    QTest::addColumn<QString>("address");
    // Four malformed addresses, each of which the address check must refuse before anything else
    // happens.
    QTest::newRow("empty") << QString();
    QTest::newRow("no at sign") << QStringLiteral("gatehall.example.com");
    QTest::newRow("a blank after the at sign") << QStringLiteral("gatehall@exa mple.com");
    QTest::newRow("two dots in a row") << QStringLiteral("gatehall@example..com");
}

void SendMailTest::wrongAddressChangesNothing()
{
    QFETCH(QString, address);
    MailDesk d(m_servers);
    d.setText("txtEmail", address);
    // With a bad address, run() shows one message box and returns without starting any work.
    d.run();
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Please Enter the Correct Mail ID!")});
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST Ver 1.1 "));
    QVERIFY(!d.command->isBusy());
    // The address is refused before the confirmation, so no notice was offered.
    QVERIFY(d.confirmed.isEmpty());
    // The panel keeps its full arrangement and the inbox stays out of sight.
    QVERIFY(!d.panel->isCompact());
    QVERIFY(d.command->inbox()->isHidden() || !d.command->inbox()->isVisible());
    QCOMPARE(d.text("txtVisitorFirstName"), QStringLiteral("Ravi"));
    QCOMPARE(m_servers.unreadCount(), 0);
}

void SendMailTest::noticeGoesAndInboxIsListed()
{
    // Two messages wait before the desk sends, so the notice arrives third.
    QVERIFY(m_servers.save(sample(QStringLiteral("first.eml"))));
    QVERIFY(m_servers.save(sample(QStringLiteral("second.eml"))));
    MailDesk d(m_servers);
    QVERIFY(d.runAndWait());
    // No message box at all on success; if one appears, its text is printed.
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));

    // The notice as confirmed is the one that went.
    QCOMPARE(d.confirmed.size(), 1);
    const MailNotice &notice = d.confirmed.constFirst();
    QCOMPARE(notice.to, QStringLiteral("gatehall@example.com"));
    QCOMPARE(notice.subject, QStringLiteral("03-02-2026 / 09:15:00"));
    // The body is the fixed-width layout that noticeTexts checks in full; here only its start and
    // end are checked.
    QVERIFY(notice.body.startsWith(QStringLiteral("             This Person wants to meet you ")));
    QVERIFY(notice.body.endsWith(QStringLiteral("Date=02/03/2026")));

    // The panel in its compact arrangement with the inbox beside it; the unread mail in order
    // of receipt (the notice came last), the first shown.
    QVERIFY(d.panel->isVisible());
    QVERIFY(d.panel->isCompact());
    InboxView *inbox = d.command->inbox();
    QVERIFY(inbox->isVisible());
    QListWidget *list = inbox->list();
    // Three rows: the two saved samples and the delivered notice.
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("First of three"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Second of three"));
    QCOMPARE(list->item(2)->text(), notice.subject);
    // The first row is selected, and its message fills the caption and the text view.
    QCOMPARE(list->currentRow(), 0);
    // The caption is three lines: sender, subject and date, labelled as shown.
    const QStringList caption = inbox->infoLabel()->text().split(QLatin1Char('\n'));
    QCOMPARE(caption.size(), 3);
    QCOMPARE(caption[0], QStringLiteral("From: Anita Rao"));
    QCOMPARE(caption[1], QStringLiteral("Subj:First of three"));
    QVERIFY(caption[2].startsWith(QStringLiteral("Date: ")));
    QCOMPARE(inbox->bodyView()->toPlainText(), QStringLiteral("The first one."));
    // The listed notice's body is exactly the one confirmed and sent.
    QCOMPARE(inbox->messages().at(2).body, notice.body);

    // Only the message shown is marked read on the server.
    QTRY_COMPARE(m_servers.unreadCount(), 2);
    // The fields are as they were.
    QCOMPARE(d.text("txtVisitorFirstName"), QStringLiteral("Ravi"));
    QCOMPARE(d.text("txtEmail"), QStringLiteral("gatehall@example.com"));
}

void SendMailTest::clickingASubjectShowsIt()
{
    QVERIFY(m_servers.save(sample(QStringLiteral("first.eml"))));
    QVERIFY(m_servers.save(sample(QStringLiteral("multipart-qp-latin1.eml"))));
    MailDesk d(m_servers);
    QVERIFY(d.runAndWait());
    InboxView *inbox = d.command->inbox();
    QListWidget *list = inbox->list();
    QCOMPARE(list->count(), 3);
    // visualItemRect gives the row's rectangle in viewport coordinates, which is where the click
    // is sent.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    const QStringList caption = inbox->infoLabel()->text().split(QLatin1Char('\n'));
    // value() rather than [] makes a caption with fewer lines fail the compare instead of reading
    // past the end.
    QCOMPARE(caption.value(0), QStringLiteral("From: Jürgen Müller"));
    QCOMPARE(caption.value(1), QStringLiteral("Subj:Visitor badge"));
    // The quoted-printable Latin-1 text comes out decoded.
    QVERIFY(inbox->bodyView()->toPlainText().startsWith(QStringLiteral("Grüße aus München")));
    // The two shown are read now; the notice is still unread.
    QTRY_COMPARE(m_servers.unreadCount(), 1);
}

void SendMailTest::largeUnreadMailIsListedAfterTheNotice()
{
    // A mail with a 1 MB attachment and one of 20 MB wait unread: the notice goes and the
    // inbox lists both, the larger with a note in place of its text.
    const auto withAttachment = [](const QByteArray &subject, qsizetype bytes) {
        // The attachments are one repeated letter. 20 << 20 = 20971520 bytes become 27962028
        // base64 characters, so the stored message is well over 20 MB.
        const QByteArray base64 = QByteArray(bytes, 'A').toBase64();
        QByteArray lines;
        for (qsizetype at = 0; at < base64.size(); at += 76)
            lines += base64.mid(at, 76) + "\r\n";
        return "From: Anita Rao <anita@example.com>\r\nSubject: " + subject
            + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"cut\"\r\n\r\n"
              "--cut\r\nContent-Type: text/plain\r\n\r\nSee the attachment.\r\n"
              "--cut\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + lines + "--cut--\r\n";
    };
    // Both messages are saved before the desk exists, so they are received ahead of the notice.
    QVERIFY(
        m_servers.saveAll({withAttachment("Invoice", 1 << 20), withAttachment("Plans", 20 << 20)}));
    MailDesk d(m_servers);
    QVERIFY(d.runAndWait());
    QVERIFY2(d.desk.messenger.shown.isEmpty(), qPrintable(d.desk.messenger.lastText()));
    InboxView *inbox = d.command->inbox();
    QCOMPARE(inbox->list()->count(), 3);
    QCOMPARE(inbox->list()->item(0)->text(), QStringLiteral("Invoice"));
    QCOMPARE(inbox->list()->item(1)->text(), QStringLiteral("Plans"));
    // The first row is selected, so the text view shows the invoice's text part.
    QCOMPARE(inbox->bodyView()->toPlainText(), QStringLiteral("See the attachment."));
    QVERIFY2(inbox->messages().at(1).body.contains(QLatin1String("too large to be shown here")),
             qPrintable(inbox->messages().at(1).body));
    // The third row is the notice just sent.
    QCOMPARE(inbox->messages().at(2).subject, d.confirmed.constFirst().subject);
}

void SendMailTest::cancelSendsNothing()
{
    MailDesk d(m_servers);
    // The confirmation is declined.
    d.answerSend = false;
    QSignalSpy finished(d.command, &SendMailCommand::finished);
    d.run();
    // The notice was still offered once before being declined.
    QCOMPARE(d.confirmed.size(), 1);
    // Nothing was started: no mail is on its way that could still end.
    QVERIFY(!d.command->isBusy());
    // processEvents delivers anything queued, so a late finished signal would show up in the
    // count.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_servers.unreadCount(), 0);
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QCOMPARE(d.command->inbox()->list()->count(), 0);
}

void SendMailTest::emptyInboxKeepsCaptionAndText()
{
    // The notices go into the desk's own inbox; this desk reads another, empty mailbox.
    QVERIFY(m_servers.createMailbox(QStringLiteral("Quiet")));
    MailDesk d(m_servers);
    // The settings are changed after the command was made. The empty listing shows that the read
    // used the Quiet mailbox set here.
    MailSettings settings = MailSettings::read(d.desk.settings);
    settings.mailbox = QStringLiteral("Quiet");
    settings.write(d.desk.settings);
    InboxView *inbox = d.command->inbox();
    // Text put in beforehand, which an empty listing must leave as it is.
    inbox->infoLabel()->setText(QStringLiteral("From: earlier"));
    inbox->bodyView()->setPlainText(QStringLiteral("earlier text"));
    QVERIFY(d.runAndWait());
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QCOMPARE(inbox->list()->count(), 0);
    QCOMPARE(inbox->infoLabel()->text(), QStringLiteral("From: earlier"));
    QCOMPARE(inbox->bodyView()->toPlainText(), QStringLiteral("earlier text"));
}

void SendMailTest::failuresKeepTheDeskRunning_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<int>("delivered");
    const QString connection = QStringLiteral("Please Check Your Connection!");
    const QString title = QStringLiteral("KEST Ver 1.1 ");
    // The rows where nothing is delivered all expect the same connection message in an information
    // box.
    QTest::newRow("wrong password")
        << QStringLiteral("password") << connection << title << MessageIcon::Information << 0;
    QTest::newRow("server down") << QStringLiteral("down") << connection << title
                                 << MessageIcon::Information << 0;
    QTest::newRow("server never answers")
        << QStringLiteral("silent") << connection << title << MessageIcon::Information << 0;
    // An http URL: in this row run() starts no work, so the test does not wait for it.
    QTest::newRow("settings unusable")
        << QStringLiteral("settings") << connection << title << MessageIcon::Information << 0;
    // The notice went; reading the inbox failed: said as such, so the notice is not sent again.
    QTest::newRow("inbox server down")
        << QStringLiteral("imap down")
        << QStringLiteral("The notice has been sent. The inbox could not be read: ") << title
        << MessageIcon::Information << 1;
    // The server refuses the address (it takes ASCII only): the send failure's own box.
    QTest::newRow("recipient refused")
        << QStringLiteral("recipient") << QString() << QStringLiteral("Critical Error:55")
        << MessageIcon::Critical << 0;
}

void SendMailTest::failuresKeepTheDeskRunning()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(MessageIcon, icon);
    QFETCH(int, delivered);
    MailDesk d(m_servers);
    // Read from the desk's store, changed for the row and written back before run().
    MailSettings settings = MailSettings::read(d.desk.settings);
    settings.timeoutSeconds = 2;
    QTcpServer silent;
    if (fault == QLatin1String("password")) {
        // Overwrites the stored password with one the servers refuse.
        d.keyring.insert(QStringLiteral("gatehall"), QStringLiteral("pear"));
    } else if (fault == QLatin1String("down")) {
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort());
    } else if (fault == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort());
    } else if (fault == QLatin1String("imap down")) {
        // Only reading fails. The notice is still delivered, which the row's count of 1 checks.
        settings.imapUrl = QStringLiteral("imap://127.0.0.1:%1").arg(closedPort());
    } else if (fault == QLatin1String("settings")) {
        settings.smtpUrl = QStringLiteral("http://127.0.0.1");
    } else {
        // A non-ASCII address that passes the desk's own check, so the failure comes from the
        // server.
        d.setText("txtEmail", QStringLiteral("jürgen@example.com"));
    }
    settings.write(d.desk.settings);

    QSignalSpy finished(d.command, &SendMailCommand::finished);
    QElapsedTimer timer;
    timer.start();
    // run() returns at once while the work goes on.
    d.run();
    // The settings row never becomes busy, so there is nothing to wait for.
    if (fault != QLatin1String("settings")) {
        // The window keeps working while the mail is on its way.
        QVERIFY(d.command->isBusy());
        // Under a second after run(): run() does not wait for the servers.
        QVERIFY(timer.elapsed() < 1000);
        // The progress bar named mailBusy is visible in the inbox while the work is under way.
        QVERIFY(
            d.command->inbox()->findChild<QProgressBar *>(QStringLiteral("mailBusy"))->isVisible());
        bool ticked = false;
        // A 50 ms timer that fires proves the event loop is not blocked by the mail work.
        QTimer::singleShot(50, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        // The command must then finish within 20 s; the 2-second time-out keeps the silent row
        // inside that.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }
    // Exactly one message box for each failure.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    if (text.endsWith(QLatin1String(": "))) // then why
        QVERIFY2(d.desk.messenger.last().text.startsWith(text)
                     && d.desk.messenger.last().text.size() > text.size(),
                 qPrintable(d.desk.messenger.last().text));
    else if (!text.isEmpty())
        QCOMPARE(d.desk.messenger.last().text, text);
    else
        QVERIFY(!d.desk.messenger.last().text.isEmpty());
    QCOMPARE(d.desk.messenger.last().title, title);
    QCOMPARE(d.desk.messenger.last().icon, icon);
    // The box text must not contain the account's stored password.
    QVERIFY(!d.desk.messenger.last().text.contains(QStringLiteral("plum")));
    // Both the busy state and the busy bar are cleared after the failure.
    QVERIFY(!d.command->isBusy());
    QVERIFY(
        !d.command->inbox()->findChild<QProgressBar *>(QStringLiteral("mailBusy"))->isVisible());
    // The entry panel as it was, in its compact arrangement.
    QVERIFY(d.panel->isCompact());
    QCOMPARE(d.text("txtVisitorFirstName"), QStringLiteral("Ravi"));
    QCOMPARE(d.text("txtcontact"), QStringLiteral("02212345678"));
    QCOMPARE(d.command->inbox()->list()->count(), 0);
    // Only the imap-down row has the notice delivered.
    QCOMPARE(m_servers.unreadCount(), delivered);
}

void SendMailTest::closingWhileMailIsOnItsWay()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto d = std::make_unique<MailDesk>(m_servers);
    MailSettings settings = MailSettings::read(d->desk.settings);
    settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort());
    // 120 s of time-out, so only destroying the desk can end the wait quickly.
    settings.timeoutSeconds = 120;
    settings.write(d->desk.settings);
    d->run();
    QVERIFY(d->command->isBusy());
    // The mail is on its way: the silent server has its connection.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
    QElapsedTimer timer;
    timer.start();
    // The messenger pointer is taken before reset(); the desk that holds it is gone afterwards.
    RecordingMessenger *messenger = &d->desk.messenger;
    QVERIFY(messenger->shown.isEmpty());
    // Destroying the desk while the send waits on the silent server must take under 5 s, not the
    // length of the time-out.
    d.reset();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void SendMailTest::withoutKeyringThePasswordIsAskedOnce()
{
    // The keyring is not running, so the password has to be asked for.
    MailDesk d(m_servers, false);
    d.typedPassword = MailServers::password();
    // Two full runs, each sending and reading; the password is asked for only the first time and
    // kept in memory afterwards.
    QVERIFY(d.runAndWait());
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QVERIFY(d.runAndWait());
    QCOMPARE(d.asked, 1);
    QVERIFY(d.password.keptForThisRun(QStringLiteral("gatehall")));
    // sync() writes the settings file so its bytes can be searched; the typed password must not be
    // among them.
    d.desk.settings.sync();
    QFile ini(d.desk.settings.filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("plum"));

    // Not given: the desk cannot sign on, and sends nothing.
    MailDesk other(m_servers, false);
    // A second desk with its own MailPassword is asked once, receives no password and stops with
    // the connection message before any confirmation.
    other.run();
    QCOMPARE(other.asked, 1);
    QCOMPARE(other.desk.messenger.texts(),
             QStringList{QStringLiteral("Please Check Your Connection!")});
    QVERIFY(other.confirmed.isEmpty());
}

void SendMailTest::openingTheEntryPanelHidesTheInbox()
{
    MailDesk d(m_servers);
    QVERIFY(d.runAndWait());
    QVERIFY(d.command->inbox()->isVisible());
    // open() returns the panel to its full arrangement and hides the inbox.
    d.panel->open();
    QVERIFY(!d.panel->isCompact());
    QVERIFY(!d.command->inbox()->isVisible());
    d.setText("txtEmail", QStringLiteral("gatehall@example.com"));
    d.run();
    QVERIFY(d.panel->isCompact());
    QVERIFY(d.command->inbox()->isVisible());
    // A run while the previous one is busy is ignored. The confirmed count stays at two: the first
    // run and the one just before this.
    d.run(); // busy: ignored
    QCOMPARE(d.confirmed.size(), 2);
    // Waits for the running send to end before the panel is opened after login.
    QTRY_VERIFY_WITH_TIMEOUT(!d.command->isBusy(), 20000);
    d.panel->openAfterLogin(true);
    // openAfterLogin(true) hides the inbox as well.
    QVERIFY(!d.command->inbox()->isVisible());
}

void SendMailTest::settingsDialogKeepsSettingsAndPasswordApart()
{
    QHash<QString, QString> keyring;
    MailPassword password(std::make_unique<FakeKeyring>(true, &keyring));
    TestDesk desk;
    // The account's defaults.
    QCOMPARE(password.password(QStringLiteral("gatehall")),
             std::optional<QString>(QStringLiteral("plum")));
    MailSettingsDialog dialog(desk.settings, password, desk.messenger, desk.ctx.db,
                              QStringLiteral("CHIEF"));
    QCOMPARE(dialog.userNameField()->text(), QStringLiteral("gatehall"));
    QCOMPARE(dialog.mailboxField()->text(), QStringLiteral("INBOX"));

    // An ftp URL is refused: save() returns false, shows one box and writes no SMTP URL to the
    // store.
    dialog.smtpServerField()->setText(QStringLiteral("ftp://mail.example.com"));
    QVERIFY(!dialog.save());
    QCOMPARE(desk.messenger.shown.size(), 1);
    QVERIFY(!desk.settings.value(QStringLiteral("mail/smtpUrl")).isValid());

    dialog.smtpServerField()->setText(QStringLiteral("smtps://mail.example.com:465"));
    dialog.imapServerField()->setText(QStringLiteral("imaps://mail.example.com"));
    dialog.userNameField()->setText(QStringLiteral("desk7"));
    dialog.senderField()->setText(QStringLiteral("desk7@example.com"));
    dialog.passwordField()->setText(QStringLiteral("s3cret-pear"));
    dialog.timeoutField()->setValue(12);
    // A valid set is saved: the settings go to the store and the password goes to the keyring
    // under the new user name.
    QVERIFY(dialog.save());
    const MailSettings saved = MailSettings::read(desk.settings);
    QCOMPARE(saved.smtpUrl, QStringLiteral("smtps://mail.example.com:465"));
    QCOMPARE(saved.imapUrl, QStringLiteral("imaps://mail.example.com"));
    QCOMPARE(saved.userName, QStringLiteral("desk7"));
    QCOMPARE(saved.fromAddress(), QStringLiteral("desk7@example.com"));
    QCOMPARE(saved.timeoutSeconds, 12);
    QCOMPARE(keyring.value(QStringLiteral("desk7")), QStringLiteral("s3cret-pear"));
    // The password field is emptied once it has been saved.
    QVERIFY(dialog.passwordField()->text().isEmpty());
    desk.settings.sync();
    QFile ini(desk.settings.filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The settings file, written out by sync(), must not contain the password.
    QVERIFY(!ini.readAll().contains("s3cret-pear"));
}

void SendMailTest::settingsDialogTabsThroughTheFieldsAsShown()
{
    QHash<QString, QString> keyring;
    MailPassword password(std::make_unique<FakeKeyring>(true, &keyring));
    TestDesk desk;
    MailSettingsDialog dialog(desk.settings, password, desk.messenger, desk.ctx.db,
                              QStringLiteral("CHIEF"));
    dialog.show();
    // The dialog must be the active window for key presses to move the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    clickInto(dialog.smtpServerField());
    // The focus starts in the SMTP field. Six presses of Tab visit the next six fields, seven
    // names in all.
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 6; ++i) {
        pressTab(&dialog);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("txtSmtpServer"), QStringLiteral("txtImapServer"),
                          QStringLiteral("txtMailUser"), QStringLiteral("txtMailPassword"),
                          QStringLiteral("txtMailSender"), QStringLiteral("txtMailbox"),
                          QStringLiteral("spnMailTimeout")}));

    // The user name, Tab, the password: it lands in the password field, not in the sender.
    clickInto(dialog.userNameField());
    // One Tab from the user name leads to the password field, so the typed text lands there and
    // not in the sender field.
    pressTab(&dialog);
    typeKeys(&dialog, QStringLiteral("s3cret-pear"));
    QCOMPARE(dialog.passwordField()->text(), QStringLiteral("s3cret-pear"));
    QCOMPARE(dialog.senderField()->text(), QString());
    // Shift+Tab goes back from the password field to the user name.
    pressShiftTab(&dialog);
    QCOMPARE(QApplication::focusWidget(), dialog.userNameField());
}

// QTEST_MAIN builds the full application object these widget tests need.
QTEST_MAIN(SendMailTest)
#include "tst_sendmail.moc"
