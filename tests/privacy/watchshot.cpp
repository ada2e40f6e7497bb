// Development aid: the main window at Gate Pass with the watch list's message over it, saved as
// a PNG (the README's picture).
//   QT_QPA_PLATFORM=offscreen build/tests/privacy/kest_watchshot docs/watch-list-message.png
#include "app/MainWindow.h"
#include "app/MessageBoxMessenger.h"
#include "desk/Style.h"
#include "privacy/WatchList.h"
#include "support/TestDesk.h"
#include "visitors/VisitorEntryPanel.h"
#include "visitors/VisitorFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

using namespace kest;

// Builds a test desk with one watch-list entry, opens the main window logged in, fills the visitor
// entry panel with a visitor of that name and asks for a gate pass, so the watch list's modal
// message comes up. No app.exec() runs, so the timer queued before the request can fire only while
// issueGatePass is waiting on that message. When it fires, it paints the message over the middle
// of a grab of the window, saves the picture to the path in argv[1] and rejects the message. The
// exit code is 64 without a path. It is 1 if the entry cannot be stored, no message is up or the
// save fails, and 0 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyDeskStyle(app);
    if (argc < 2) {
        qWarning("usage: kest_watchshot OUT.png");
        return 64;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    test::TestDesk desk;
    desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0)));
    test::seedStaff(desk.database);
    WatchListEntry entry;
    entry.firstName = QStringLiteral("Ravi");
    // The listed surname carries an accent, while the form below types it as SHAH in capitals
    // without one.
    entry.lastName = QStringLiteral("Shàh");
    entry.note = QStringLiteral("Not to be let in without an escort from Security (ext. 4410).");
    if (!WatchListStore(desk.ctx.db, kAdministrator).add(entry, desk.clock.today()).ok())
        return 1;

    MessageBoxMessenger boxes;
    // This second context shares the test desk's database, clock and settings but speaks through
    // real message boxes, so the watch-list message is a widget that can be grabbed.
    DeskContext ctx{desk.ctx.db, desk.clock, boxes, desk.settings, Session{}, nullptr};
    MainWindow window(ctx);
    boxes.setParent(&window);
    // The window starts with the empty Session in ctx; the session becomes the logged-in DESK only
    // after startUp and before onLoggedIn.
    window.startUp();
    ctx.session = Session{true, QStringLiteral("DESK")};
    window.onLoggedIn();

    VisitorEntryPanel *panel = window.visitorEntryPanel();
    // Finds a field by object name and sets it according to its widget type. A non-editable combo
    // gets the index of the matching item, or -1 if none matches. A name with no widget is
    // skipped, since qobject_cast of null gives null.
    const auto set = [panel](const char *name, const QString &text) {
        QWidget *field = panel->findChild<QWidget *>(QString::fromLatin1(name));
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(text);
        else if (auto *box = qobject_cast<QPlainTextEdit *>(field))
            box->setPlainText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->isEditable())
            combo->setEditText(text);
        else if (combo)
            combo->setCurrentIndex(combo->findText(text));
    };
    set("txtVisitorFirstName", QStringLiteral("Ravi"));
    set("txtVisitorLastName", QStringLiteral("SHAH"));
    set("txtCompany", QStringLiteral("Acme Tools"));
    set("txtcontact", QStringLiteral("02212345678"));
    set("txtAddr", QStringLiteral("12 Hill Road"));
    set("txtVisitorcardno", QStringLiteral("17"));
    set("txtpurpose", QStringLiteral("Official"));
    set("txtDeptName", QStringLiteral("FIN"));
    set("txtEmpFirst", QStringLiteral("Ravi"));
    set("txtEmpMiddle", QStringLiteral("Kumar"));
    set("txtEmpLast", QStringLiteral("Nair"));
    set("txtEmail", QStringLiteral("ravi.nair@example.com"));
    set("txtDept", QStringLiteral("Finance"));
    set("txtEmpID", QStringLiteral("E1"));

    window.resize(1100, 760);
    window.show();
    int result = 1;
    // Once the message is up: the window with the message over its middle, then No.
    QTimer::singleShot(300, &window, [&] {
        QWidget *message = QApplication::activeModalWidget();
        if (!message)
            return;
        QImage picture = window.grab().toImage();
        const QPixmap box = message->grab();
        QPainter painter(&picture);
        // Centres the message: with the 1100 by 760 window and, say, a 400 by 200 box, its corner
        // lands at (350, 280).
        painter.drawPixmap(
            QPoint((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2),
            box);
        painter.end();
        result = picture.save(out) ? 0 : 1;
        // Queued, so the message closes after this lambda returns; issueGatePass then returns and
        // main ends with result.
        QMetaObject::invokeMethod(message, "reject", Qt::QueuedConnection);
    });
    panel->issueGatePass();
    return result;
}
