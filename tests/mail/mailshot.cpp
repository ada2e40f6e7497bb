// Development aid: the main window with the visitor entry panel in its compact arrangement and
// the inbox beside it, saved as a PNG (the README's picture). No mail server is needed: the
// inbox shows the sample messages of the tests.
//   QT_QPA_PLATFORM=offscreen build/tests/mail/kest_mailshot docs/send-mail.png
#include "app/MainWindow.h"
#include "desk/Style.h"
#include "mail/InboxView.h"
#include "mail/MailMessage.h"
#include "mail/MailNotice.h"
#include "mail/SendMailCommand.h"
#include "support/TestDesk.h"
#include "visitors/VisitorEntryPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace kest;

int main(int argc, char *argv[])
{
    // The application object and the desk's style are set up before any window is made.
    QApplication app(argc, argv);
    applyDeskStyle(app);
    if (argc < 2) {
        qWarning("usage: kest_mailshot OUT.png");
        // 64 is the conventional exit code for wrong usage.
        return 64;
    }
    test::TestDesk desk;
    // A fixed time, so the times shown in the picture are the same on every run.
    desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0)));
    MainWindow window(desk.ctx);
    window.startUp();
    // The session is set before onLoggedIn is called, so the window reacts to a desk that is
    // logged in.
    desk.ctx.session = Session{true, QStringLiteral("DESK")};
    window.onLoggedIn();

    VisitorEntryPanel *entry = window.visitorEntryPanel();
    // Fills the entry panel's line edit that has this object name.
    const auto set = [entry](const char *name, const QString &text) {
        entry->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
    };
    set("txtVisitorFirstName", QStringLiteral("Ravi"));
    set("txtVisitorMiddleName", QStringLiteral("Kumar"));
    set("txtVisitorLastName", QStringLiteral("Shah"));
    set("txtCompany", QStringLiteral("Acme Tools"));
    set("txtcontact", QStringLiteral("02212345678"));
    set("txtVisitorcardno", QStringLiteral("V-17"));
    entry->findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))
        ->setPlainText(QStringLiteral("12 Hill Road"));
    set("txtEmail", QStringLiteral("anita.rao@example.com"));
    set("txtDept", QStringLiteral("Purchase"));
    entry->setCompactLayout(true);

    QList<InboxMessage> messages;
    const QDir samples(QStringLiteral(KEST_MAIL_SAMPLES));
    // A sample that cannot be opened is left out, and the others are still shown.
    for (const char *name : {"first.eml", "multipart-qp-latin1.eml", "encoded-word-subject.eml"}) {
        QFile file(samples.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            messages << MailMessage::parse(file.readAll());
    }
    VisitorDetails visitor{QStringLiteral("Ravi"),         QStringLiteral("Kumar"),
                           QStringLiteral("Shah"),         QStringLiteral("Acme Tools"),
                           QStringLiteral("12 Hill Road"), QStringLiteral("02212345678"),
                           QStringLiteral("02/03/2026")};
    InboxMessage notice;
    const MailNotice sent = MailNotice::visitorWaiting(QStringLiteral("anita.rao@example.com"),
                                                       visitor, desk.clock.now());
    notice.subject = sent.subject;
    notice.senderName = QStringLiteral("Gate Hall Desk");
    notice.received = desk.clock.now();
    notice.body = sent.body;
    messages << notice;
    // Messages without a valid time received get the clock's time, so every row of the inbox shows
    // one.
    for (InboxMessage &message : messages)
        message.received = message.received.isValid() ? message.received : desk.clock.now();
    window.sendMailCommand()->inbox()->setMessages(messages);

    window.resize(1180, 960);
    window.show();
    // Several passes of the event loop let layout and painting finish before the window is
    // grabbed.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Exits with 0 when the PNG was written to the path given, and 1 otherwise.
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
