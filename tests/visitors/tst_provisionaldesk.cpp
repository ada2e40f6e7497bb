// The desk through an outage of its server: "Gate Pass" with no server answering offers a
// provisional pass where the site allows them, keeps it in the desk's journal and shows its
// slip; the journal goes to the server by itself once it answers again, and a server that
// still does not answer is said once. At the time-out panel a provisional pass not sent yet is
// timed out in the journal, and its real pass gets that time out when the journal is sent.
#include "VisitorFixtures.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Settings.h"
#include "gate/TimeOutPanel.h"
#include "privacy/WatchList.h"
#include "reports/PassRegister.h"
#include "support/Keyboard.h"
#include "support/OutageServer.h"
#include "support/PdfText.h"
#include "support/RecordingMessenger.h"
#include "visitors/GatePassWindow.h"
#include "visitors/PassCode.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSender.h"
#include "visitors/ProvisionalSetting.h"
#include "visitors/ProvisionalSync.h"
#include "visitors/VisitorEntryPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

const QString kOffer =
    QStringLiteral("The database server does not answer. Issue a provisional pass?");

bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning().noquote() << sql << "--" << query.lastError().text();
        return false;
    }
    return true;
}

// The site's setting as the administrator left it, and the desk's copy of it, kept while the
// server answered (as a login keeps it).
bool allowOnSite(const QSqlDatabase &db, bool allowed, const Clock &clock)
{
    if (!ProvisionalSetting(db, QStringLiteral("ADMIN")).setAllowed(allowed).ok())
        return false;
    ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                               ProvisionalJournal::localDeskName());
    return journal.open().isEmpty()
        && ProvisionalSetting(db).cacheOnDesk(journal, clock.now()).ok();
}

QList<ProvisionalPass> journalPasses()
{
    ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                               ProvisionalJournal::localDeskName());
    if (!journal.open().isEmpty())
        return {};
    return journal.waiting().value;
}

} // namespace

class ProvisionalDeskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void gatePassWithoutServerOffersProvisionalPass_data();
    void gatePassWithoutServerOffersProvisionalPass();
    void journalIsSentWhenTheServerAnswersAgain();
    void provisionalPassIsTimedOutOnTheDeskUntilItIsSent_data();
    void provisionalPassIsTimedOutOnTheDeskUntilItIsSent();

private:
    // The desk's data folder (and its journal) in a folder of this test's own.
    QTemporaryDir m_home;
};

void ProvisionalDeskTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    QVERIFY(ProvisionalJournal::defaultPath().startsWith(m_home.path()));
}

void ProvisionalDeskTest::init() { QFile::remove(ProvisionalJournal::defaultPath()); }

void ProvisionalDeskTest::gatePassWithoutServerOffersProvisionalPass_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("answer");
    // The visitor's entry on the site's watch list when the desk copied it: none, "warn" or
    // "refuse".
    QTest::addColumn<QString>("watched");
    QTest::newRow("allowed, Yes: a provisional pass") << true << true << QString();
    QTest::newRow("allowed, No: the panel as it was") << true << false << QString();
    QTest::newRow("turned off: no offer") << false << true << QString();
    QTest::newRow("watch list warns, confirmed: a provisional pass")
        << true << true << QStringLiteral("warn");
    QTest::newRow("watch list refuses: no provisional pass")
        << true << true << QStringLiteral("refuse");
}

void ProvisionalDeskTest::gatePassWithoutServerOffersProvisionalPass()
{
    QFETCH(bool, allowed);
    QFETCH(bool, answer);
    QFETCH(QString, watched);
    OutageServer server;
    QVERIFY2(server.configured(), "KEST_OUTAGE_SCRIPT, _DIR and _PORT are not set");
    QVERIFY2(server.start(), server.output().constData());
    const QString name = QStringLiteral("desk");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(server.url()), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QVERIFY(exec(opened.db,
                     QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
                     {QStringLiteral("FIN"), QStringLiteral("Finance")}));
        QVERIFY(exec(opened.db,
                     QStringLiteral("insert into empmast (emp_id, first_name, middle_name, "
                                    "last_name, dept_code, mailid) values (?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("E1"), QStringLiteral("Ravi"), QStringLiteral("Kumar"),
                      QStringLiteral("Nair"), QStringLiteral("FIN"),
                      QStringLiteral("ravi.nair@example.com")}));
        ManualClock clock;
        if (!watched.isEmpty()) {
            WatchListEntry entry;
            entry.firstName = QStringLiteral("Priya");
            entry.lastName = QStringLiteral("Menon");
            entry.note = QStringLiteral("Ask security first.");
            entry.level = *watchLevelOf(watched);
            QVERIFY(
                WatchListStore(opened.db, QStringLiteral("ADMIN")).add(entry, clock.today()).ok());
        }
        // Allowed once; the "turned off" row has it turned off again, which the desk's copy
        // follows.
        QVERIFY(allowOnSite(opened.db, true, clock));
        if (!allowed)
            QVERIFY(allowOnSite(opened.db, false, clock));
        const QByteArray codeKey = PassCode::ofDatabase(opened.db).value.key();

        RecordingMessenger messenger;
        QTemporaryDir settingsDir;
        Settings settings(settingsDir.filePath(QStringLiteral("kest.ini")));
        DeskContext ctx{
            opened.db, clock, messenger, settings, Session{true, QStringLiteral("DESK")}, nullptr};
        VisitorEntryPanel panel(ctx);
        panel.prepareAtStartUp();
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        const auto field = [&panel](const char *control) {
            return panel.findChild<QWidget *>(QString::fromLatin1(control));
        };
        const auto type = [&](const char *control, const QString &text) {
            clickInto(field(control));
            typeKeys(&panel, text);
        };
        type("txtVisitorFirstName", QStringLiteral("Priya"));
        type("txtVisitorLastName", QStringLiteral("Menon"));
        type("txtCompany", QStringLiteral("Sunrise Traders"));
        type("txtcontact", QStringLiteral("4842345678"));
        type("txtAddr", QStringLiteral("12 Lake Road"));
        type("txtVisitorcardno", QStringLiteral("7"));
        // The person to visit, chosen as the other tests of the panel choose them.
        qobject_cast<QComboBox *>(field("txtDeptName"))->setEditText(QStringLiteral("FIN"));
        qobject_cast<QComboBox *>(field("txtEmpFirst"))->setEditText(QStringLiteral("Ravi"));
        qobject_cast<QComboBox *>(field("txtEmpMiddle"))->setEditText(QStringLiteral("Kumar"));
        qobject_cast<QComboBox *>(field("txtEmpLast"))->setEditText(QStringLiteral("Nair"));
        qobject_cast<QLineEdit *>(field("txtDept"))->setText(QStringLiteral("Finance"));
        qobject_cast<QLineEdit *>(field("txtEmpID"))->setText(QStringLiteral("E1"));
        auto *purpose = qobject_cast<QComboBox *>(field("txtpurpose"));
        purpose->setCurrentIndex(purpose->findText(QStringLiteral("Official")));
        qobject_cast<QLineEdit *>(field("txtEmail"))
            ->setText(QStringLiteral("ravi.nair@example.com"));
        clickInto(field("txtEmail"));
        const QString numberBefore = qobject_cast<QLabel *>(field("lblGatePassNum"))->text();

        QVERIFY2(server.stop(), server.output().constData());
        // Enter in the mail field goes on to "Gate Pass"; the space bar presses it. The desk
        // asks about a provisional pass, then (Yes) about items carried: none.
        pressEnter(&panel);
        auto *gatePass = qobject_cast<QPushButton *>(field("cmdVisitorGatepassEntry"));
        QCOMPARE(QApplication::focusWidget(), gatePass);
        // A visitor the copied watch list warns of is confirmed like at a desk online.
        messenger.answers = watched == QLatin1String("warn") ? QList<bool>{answer, true, false}
                                                             : QList<bool>{answer, false};
        pressKey(&panel, Qt::Key_Space);

        const QStringList said = messenger.texts();
        QVERIFY(!said.isEmpty());
        if (watched == QLatin1String("refuse")) {
            // The administrator's password that lets such a visitor in cannot be checked.
            QCOMPARE(said.constFirst(), kOffer);
            QVERIFY2(said.constLast().contains(QStringLiteral("Ask security first."))
                         && said.constLast().contains(QStringLiteral("No provisional pass")),
                     qPrintable(said.constLast()));
            QVERIFY(!panel.slipWindow() || !panel.slipWindow()->isVisible());
            QVERIFY(gatePass->isEnabled());
            QVERIFY(journalPasses().isEmpty());
        } else if (!allowed || !answer) {
            // As without the setting: the connection's failure said, the entry kept, nothing
            // in the journal; the offer only where the site allows it.
            QCOMPARE(said.contains(kOffer), allowed);
            QCOMPARE(said.constLast(), connectionLostError().text());
            QVERIFY(!panel.slipWindow() || !panel.slipWindow()->isVisible());
            QVERIFY(gatePass->isEnabled());
            QCOMPARE(qobject_cast<QLineEdit *>(field("txtVisitorFirstName"))->text(),
                     QStringLiteral("Priya"));
            QCOMPARE(qobject_cast<QLabel *>(field("lblGatePassNum"))->text(), numberBefore);
            QVERIFY(journalPasses().isEmpty());
        } else {
            QCOMPARE(said.constFirst(), kOffer);
            QCOMPARE(said.size() > 1 && said.at(1).contains(QStringLiteral("watch list")),
                     watched == QLatin1String("warn"));
            QVERIFY2(panel.slipWindow() && panel.slipWindow()->isVisible(),
                     qPrintable(said.join(QLatin1Char('\n'))));
            const QString provisional =
                QStringLiteral("P-%1-1").arg(ProvisionalJournal::localDeskName());
            QCOMPARE(panel.slipWindow()->findChild<QLabel *>(QStringLiteral("lblGatePass"))->text(),
                     provisional);
            QCOMPARE(qobject_cast<QLabel *>(field("lblGatePassNum"))->text(), provisional);
            // Its code reads back as the provisional number with the site's key.
            const GatePassSlip &slip = panel.slipWindow()->slip();
            QCOMPARE(PassCode(codeKey).readProvisional(slip.passCode).provisionalNumber,
                     provisional.toUpper());
            QVERIFY(panel.holdsProvisionalPass());
            const QList<ProvisionalPass> kept = journalPasses();
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().provisionalNumber, provisional);
            QCOMPARE(kept.first().visit.firstName, QStringLiteral("Priya"));
            QCOMPARE(kept.first().visit.lastName, QStringLiteral("Menon"));
            QCOMPARE(kept.first().visit.telephone, QStringLiteral("4842345678"));
            QCOMPARE(kept.first().visit.employeeId, QStringLiteral("E1"));
            QCOMPARE(kept.first().visit.meetingDate, clock.today());
            // The warning let through goes with the pass, for its audit entry when it is sent.
            QCOMPARE(kept.first().watchListOverride.has_value(), watched == QLatin1String("warn"));
            if (kept.first().watchListOverride)
                QVERIFY2(kept.first().watchListOverride->endsWith(
                             QStringLiteral("warn, confirmed by the desk from its copy while the "
                                            "database server did not answer")),
                         qPrintable(*kept.first().watchListOverride));
            // Saved as a PDF file: the provisional number on the page, nothing said of a
            // server to record it on.
            QTemporaryDir pdfDir;
            const QString pdf = pdfDir.filePath(QStringLiteral("provisional.pdf"));
            panel.slipWindow()->setPdfPathChooser([&pdf](const QString &) { return pdf; });
            const qsizetype saidBefore = messenger.shown.size();
            panel.slipWindow()->saveAsPdf();
            QCOMPARE(messenger.shown.size(), saidBefore);
            QVERIFY(pdfText(pdf).contains(provisional));
            panel.slipWindow()->close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void ProvisionalDeskTest::journalIsSentWhenTheServerAnswersAgain()
{
    OutageServer server;
    QVERIFY2(server.configured(), "KEST_OUTAGE_SCRIPT, _DIR and _PORT are not set");
    QVERIFY2(server.start(), server.output().constData());
    const QString name = QStringLiteral("desk");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(server.url()), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        ManualClock clock;
        QVERIFY(allowOnSite(opened.db, true, clock));
        QVERIFY(VisitStore(opened.db).issue(sampleVisit(QStringLiteral("Before"))).ok());
        QVERIFY2(server.stop(), server.output().constData());

        QStringList numbers;
        {
            ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                                       ProvisionalJournal::localDeskName());
            QCOMPARE(journal.open(), QString());
            for (const QString &first : {QStringLiteral("Asha"), QStringLiteral("Priya")}) {
                const auto issued = journal.issue(sampleVisit(first));
                QVERIFY(issued.ok());
                numbers << issued.value.provisionalNumber;
            }
        }

        ProvisionalSender sender(opened.db, clock, ProvisionalJournal::defaultPath());
        sender.setInterval(std::chrono::milliseconds(100));
        sender.setUser(QStringLiteral("DESK"));
        QSignalSpy sent(&sender, &ProvisionalSender::sent);
        QSignalSpy failed(&sender, &ProvisionalSender::failed);
        QSignalSpy tried(&sender, &ProvisionalSender::tried);
        sender.sendLater();
        // Tries while the server is away: said once, the journal kept whole.
        QTRY_VERIFY_WITH_TIMEOUT(tried.count() >= 4, 30000);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().startsWith(
            QStringLiteral("Provisional passes not sent yet: 2 on this desk")));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(journalPasses().size(), 2);
        QVERIFY(sender.isWaiting());

        // The server is back: the next tick sends the journal, in order, without being asked.
        QVERIFY2(server.resume(), server.output().constData());
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 30000);
        QTRY_VERIFY(!sender.isSending());
        QCOMPARE(sent.first().at(1).toString(),
                 QStringLiteral("Provisional passes sent to the database: %1 -> 2, %2 -> 3.")
                     .arg(numbers.at(0), numbers.at(1)));
        QCOMPARE(failed.count(), 1);
        QVERIFY(journalPasses().isEmpty());
        QVERIFY(!sender.isWaiting());

        // The pairs, as the register shows them.
        QVERIFY(restoreConnection(opened.db) != Link::Down);
        const auto entries = PassRegister(opened.db).entries(1, 3);
        QVERIFY2(entries.ok(), qPrintable(entries.error.text()));
        QStringList register_;
        for (const PassRegisterEntry &entry : entries.value)
            register_
                << QStringLiteral("%1 %2").arg(entry.gatePassNumber).arg(entry.provisionalNumber);
        QCOMPARE(register_,
                 (QStringList{QStringLiteral("1 "), QStringLiteral("2 ") + numbers.at(0),
                              QStringLiteral("3 ") + numbers.at(1)}));
    }
    QSqlDatabase::removeDatabase(name);
}

void ProvisionalDeskTest::provisionalPassIsTimedOutOnTheDeskUntilItIsSent_data()
{
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<bool>("scanned"); // the slip's code scanned, or the number typed
    // The desk sends its journal while the pass is on show at the panel.
    QTest::addColumn<bool>("sentWhileShown");
    QTest::newRow("server down, number typed") << true << false << false;
    QTest::newRow("server down, code scanned") << true << true << false;
    QTest::newRow("server back, journal not sent yet, code scanned") << false << true << false;
    QTest::newRow("server back, journal sent while the pass is on show") << false << false << true;
}

void ProvisionalDeskTest::provisionalPassIsTimedOutOnTheDeskUntilItIsSent()
{
    QFETCH(bool, serverDown);
    QFETCH(bool, scanned);
    QFETCH(bool, sentWhileShown);
    OutageServer server;
    QVERIFY2(server.configured(), "KEST_OUTAGE_SCRIPT, _DIR and _PORT are not set");
    QVERIFY2(server.start(), server.output().constData());
    const QString name = QStringLiteral("desk");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(server.url()), name);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        ManualClock clock;
        QVERIFY(allowOnSite(opened.db, true, clock));
        const PassCode code(PassCode::ofDatabase(opened.db).value.key());
        QVERIFY(VisitStore(opened.db).issue(sampleVisit(QStringLiteral("Before"))).ok());
        QVERIFY2(server.stop(), server.output().constData());

        // Issued while the server was away, with two items carried.
        QString provisional;
        {
            ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                                       ProvisionalJournal::localDeskName());
            QCOMPARE(journal.open(), QString());
            const auto issued = journal.issue(sampleVisit(QStringLiteral("Asha")));
            QVERIFY(issued.ok());
            provisional = issued.value.provisionalNumber;
            QVERIFY(journal
                        .recordItems(provisional,
                                     {{QStringLiteral("LT-7"), QStringLiteral("Laptop")},
                                      {QStringLiteral("BG-2"), QStringLiteral("Bag")}},
                                     2)
                        .ok());
        }
        if (!serverDown)
            QVERIFY2(server.resume(), server.output().constData());

        RecordingMessenger messenger;
        QTemporaryDir settingsDir;
        Settings settings(settingsDir.filePath(QStringLiteral("kest.ini")));
        DeskContext ctx{
            opened.db, clock, messenger, settings, Session{true, QStringLiteral("DESK")}, nullptr};
        TimeOutPanel panel(ctx);
        panel.prepareAtStartUp();
        panel.open();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(QApplication::focusWidget(), panel.passList());
        const auto scanOrType = [&](const QString &text) {
            messenger.shown.clear();
            typeKeys(&panel, text);
            pressEnter(&panel);
        };
        const QString named = scanned ? code.provisionalPayloadFor(provisional) : provisional;
        const auto journalPass = [&]() -> std::optional<ProvisionalPass> {
            ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                                       ProvisionalJournal::localDeskName());
            if (!journal.open().isEmpty())
                return std::nullopt;
            return journal.pass(provisional).value;
        };

        // A code whose check value does not match the desk's key is refused.
        if (scanned) {
            QString altered = named;
            altered[altered.size() - 1] =
                altered.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
            scanOrType(altered);
            QCOMPARE(messenger.texts(), QStringList{code.readProvisional(altered).refusal});
            QVERIFY(panel.itemBoxes().isEmpty());
        }

        // Found in the journal: its items shown ticked as leaving; the bag stays on site.
        scanOrType(named);
        QVERIFY2(messenger.texts().isEmpty(),
                 qPrintable(messenger.texts().join(QLatin1Char('\n'))));
        QCOMPARE(panel.passList()->currentText(), provisional);
        QCOMPARE(panel.itemBoxes().size(), 2);
        QVERIFY(panel.itemBoxes().at(0)->isChecked() && panel.itemBoxes().at(1)->isChecked());
        QCheckBox *bag = panel.itemBoxes().at(1);
        QTest::mouseClick(bag, Qt::LeftButton, {}, QPoint(bag->height() / 2, bag->height() / 2));
        QVERIFY(!bag->isChecked());
        clock.set(QDateTime(clock.today(), QTime(11, 40, 0)));
        const auto sendJournal = [&] {
            QVERIFY(restoreConnection(opened.db) != Link::Down);
            ProvisionalJournal journal(ProvisionalJournal::defaultPath(),
                                       ProvisionalJournal::localDeskName());
            QCOMPARE(journal.open(), QString());
            const auto sent =
                ProvisionalSync(opened.db, journal, clock, QStringLiteral("DESK")).sendJournal();
            QVERIFY2(sent.ok(), qPrintable(sent.error.text()));
            QCOMPARE(sent.value.size(), 1);
            QCOMPARE(sent.value.first().gatePassNumber, qint64(2));
        };
        if (sentWhileShown) {
            // Sent under the panel: Enter finds the real pass instead, and the next Enter
            // records its time out on the server.
            sendJournal();
            if (QTest::currentTestFailed())
                return;
            messenger.shown.clear();
            pressEnter(&panel);
            QCOMPARE(messenger.texts(),
                     QStringList{QStringLiteral("The provisional pass %1 was sent to the database "
                                                "meanwhile as gate pass 2: confirm its time out "
                                                "again.")
                                     .arg(provisional)});
            QCOMPARE(panel.passList()->currentText(), QStringLiteral("2"));
            QCOMPARE(panel.itemBoxes().size(), 2);
            bag = panel.itemBoxes().at(1);
            QTest::mouseClick(bag, Qt::LeftButton, {},
                              QPoint(bag->height() / 2, bag->height() / 2));
            messenger.shown.clear();
            pressEnter(&panel);
            QCOMPARE(messenger.texts(),
                     QStringList{QStringLiteral("Visitor time out & Exit Date is inserted!")});
        } else {
            messenger.shown.clear();
            pressEnter(&panel);
            QCOMPARE(
                messenger.texts(),
                QStringList{QStringLiteral("The time out of provisional pass %1 is recorded on "
                                           "this desk; it will be sent to the database with the "
                                           "pass.")
                                .arg(provisional)});
            std::optional<ProvisionalPass> kept = journalPass();
            QVERIFY(kept);
            QCOMPARE(kept->timeOut, QTime(11, 40, 0));
            QCOMPARE(kept->returnedSerials, QStringList{QStringLiteral("LT-7")});

            // Not twice: refused as a real pass timed out already is, nothing changed.
            clock.set(QDateTime(clock.today(), QTime(12, 5, 0)));
            scanOrType(named);
            QCOMPARE(
                messenger.texts(),
                QStringList{QStringLiteral("Gate pass %1 is already timed out: the visitor left "
                                           "at 11:40:00 (pass of 02-03-2026).")
                                .arg(provisional)});
            QVERIFY(panel.itemBoxes().isEmpty());
            QCOMPARE(journalPass()->timeOut, QTime(11, 40, 0));

            // Another desk's provisional pass is not in this desk's journal.
            scanOrType(QStringLiteral("P-otherdesk-1"));
            QCOMPARE(
                messenger.texts(),
                QStringList{serverDown
                                ? QStringLiteral("The provisional pass P-otherdesk-1 is not in "
                                                 "this desk's journal, and the database server "
                                                 "does not answer: it cannot be found now.")
                                : QStringLiteral("The provisional pass P-otherdesk-1 has no gate "
                                                 "pass number yet: its desk has not sent it to "
                                                 "the database.")});

            // The server answers, the journal is sent: the real pass has the time out, the laptop
            // went out with the visitor and the bag is still on site.
            if (serverDown)
                QVERIFY2(server.resume(), server.output().constData());
            sendJournal();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!journalPass());
        const auto real = VisitStore(opened.db).passAtGate(2);
        QVERIFY(real.ok() && real.value);
        QCOMPARE(real.value->timeOut, QTime(11, 40, 0));
        const auto items = VisitStore(opened.db).itemsOf(2);
        QVERIFY(items.ok());
        QStringList left;
        for (const CarriedItem &item : items.value) {
            if (!item.serial.isEmpty())
                left << item.serial;
        }
        QCOMPARE(left, QStringList{QStringLiteral("BG-2")});
        // At the panel the provisional name now finds the real pass, timed out, the bag on site.
        scanOrType(named);
        QCOMPARE(messenger.texts().size(), 1);
        QVERIFY2(messenger.texts().first().startsWith(
                     QStringLiteral("Gate pass 2 is already timed out: the visitor left at "
                                    "11:40:00")),
                 qPrintable(messenger.texts().first()));
        QCOMPARE(panel.itemBoxes().size(), 1);
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_MAIN(ProvisionalDeskTest)
#include "tst_provisionaldesk.moc"
