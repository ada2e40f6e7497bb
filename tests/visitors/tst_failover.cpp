// A primary PostgreSQL server and its streaming standby on 127.0.0.1, named together in one
// URL: the primary stops in the middle of the work, the standby is promoted, and the desks go
// on with the new primary, losing and doubling no pass and keeping the entry being typed.
#include "data/Connection.h"
#include "data/Database.h"
#include "session/DatabaseBackup.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/GatePassWindow.h"
#include "visitors/VisitorEntryPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The pair of servers of one test, started fresh by tests/pg/failover.sh and stopped at the
// end (the test run stops them too when a test dies on the way).
class ServerPair
{
public:
    ServerPair() = default;
    ServerPair(const ServerPair &) = delete;
    ServerPair &operator=(const ServerPair &) = delete;
    ~ServerPair() { run({QStringLiteral("stop"), m_dir}); }

    // Starts the primary and its synchronous standby; the URL names both, primary first.
    bool start()
    {
        const QStringList ports =
            qEnvironmentVariable("KEST_FAILOVER_PORTS").split(QLatin1Char(','));
        if (m_script.isEmpty() || m_dir.isEmpty() || ports.size() != 2) {
            m_output = "KEST_FAILOVER_SCRIPT, _DIR and _PORTS are not set";
            return false;
        }
        m_primaryPort = ports.at(0).toInt();
        m_standbyPort = ports.at(1).toInt();
        if (!run(
                {QStringLiteral("start"), m_dir, ports.at(0), ports.at(1), QStringLiteral("sync")}))
            return false;
        m_url = QString::fromUtf8(m_output).trimmed();
        return true;
    }
    // The primary stops at once, as a crash stops it; the standby becomes the primary.
    bool failover() { return run({QStringLiteral("failover"), m_dir}); }
    // The same in two steps: the primary gone, and later the standby promoted.
    bool crashPrimary() { return run({QStringLiteral("crash"), m_dir}); }
    bool promoteStandby() { return run({QStringLiteral("promote"), m_dir}); }

    QString url() const { return m_url; }
    QString failoverCommand() const
    {
        return QStringLiteral("'%1' failover '%2'").arg(m_script, m_dir);
    }
    int primaryPort() const { return m_primaryPort; }
    int standbyPort() const { return m_standbyPort; }
    QByteArray output() const { return m_output; }

private:
    bool run(const QStringList &arguments)
    {
        QProcess script;
        script.start(m_script, arguments);
        const bool finished = script.waitForFinished(120000);
        m_output = script.readAllStandardOutput() + script.readAllStandardError();
        return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QString m_script = qEnvironmentVariable("KEST_FAILOVER_SCRIPT");
    QString m_dir = qEnvironmentVariable("KEST_FAILOVER_DIR");
    QString m_url;
    int m_primaryPort = 0;
    int m_standbyPort = 0;
    QByteArray m_output;
};

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        qWarning().noquote() << sql << "--" << query.lastError().text();
        return {};
    }
    return query.value(0);
}

bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning().noquote() << sql << "--" << query.lastError().text();
    return false;
}

} // namespace

class FailoverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoDesksFollowThePrimaryThroughAFailover();
    void theEntryTypedBeforeTheFailoverIsKept_data();
    void theEntryTypedBeforeTheFailoverIsKept();
};

void FailoverTest::twoDesksFollowThePrimaryThroughAFailover()
{
    ServerPair pair;
    QVERIFY2(pair.start(), pair.output().constData());

    // Two desks, each a process of its own, issue 150 passes each; halfway through the primary
    // stops and the standby is promoted. A desk that lost its server tries the same pass again.
    QProcess stress;
    stress.start(qEnvironmentVariable("KEST_STRESS"),
                 {QStringLiteral("--database"), pair.url(), QStringLiteral("--desks"),
                  QStringLiteral("2"), QStringLiteral("--passes"), QStringLiteral("150"),
                  QStringLiteral("--failover"), pair.failoverCommand()});
    QVERIFY(stress.waitForFinished(240000));
    const QString report = QString::fromUtf8(stress.readAllStandardOutput());
    const QString problems = QString::fromUtf8(stress.readAllStandardError());
    qInfo().noquote() << report;
    // Every acknowledged pass is on the new primary under its number, every visit once, and
    // the numbers run without a gap; the audit trail's chain verifies.
    QVERIFY2(report.contains(QLatin1String("rows 300, distinct numbers 300, duplicates 0, gaps 0, "
                                           "failures 0")),
             qPrintable(report + problems));
    QVERIFY2(report.contains(QLatin1String("acknowledged 300, lost 0, doubled 0")),
             qPrintable(report + problems));
    QCOMPARE(stress.exitCode(), 0);
    QVERIFY2(!report.contains(QLatin1String("failover after 0 ")), qPrintable(report));

    // The desks ended on the promoted standby: the old primary is gone.
    {
        const Database::Opened check =
            Database::open(DatabaseLocation::parse(pair.url()), QStringLiteral("check"));
        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(scalar(check.db, QStringLiteral("select inet_server_port()")).toInt(),
                 pair.standbyPort());
        QCOMPARE(
            scalar(check.db, QStringLiteral("select max(gatepass_num) from visitor_information"))
                .toLongLong(),
            300);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void FailoverTest::theEntryTypedBeforeTheFailoverIsKept_data()
{
    QTest::addColumn<bool>("pressedInTheOutage");
    QTest::newRow("standby promoted before Gate Pass") << false;
    QTest::newRow("Gate Pass pressed while no server takes writes") << true;
}

void FailoverTest::theEntryTypedBeforeTheFailoverIsKept()
{
    QFETCH(bool, pressedInTheOutage);
    ServerPair pair;
    QVERIFY2(pair.start(), pair.output().constData());
    const QString name = QStringLiteral("desk");
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(pair.url()), name);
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
        // The site's IT person reads both servers in the advice on backups; no password.
        QVERIFY(DatabaseBackup::serverToolsAdvice(DatabaseBackup::locationOf(opened.db))
                    .contains(QStringLiteral("postgresql://postgres@127.0.0.1:%1,127.0.0.1:%2/"
                                             "postgres")
                                  .arg(pair.primaryPort())
                                  .arg(pair.standbyPort())));

        ManualClock clock;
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
        // The person to visit, chosen as the other tests of the panel choose them.
        const auto fillHost = [&] {
            qobject_cast<QComboBox *>(field("txtDeptName"))->setEditText(QStringLiteral("FIN"));
            qobject_cast<QComboBox *>(field("txtEmpFirst"))->setEditText(QStringLiteral("Ravi"));
            qobject_cast<QComboBox *>(field("txtEmpMiddle"))->setEditText(QStringLiteral("Kumar"));
            qobject_cast<QComboBox *>(field("txtEmpLast"))->setEditText(QStringLiteral("Nair"));
            qobject_cast<QLineEdit *>(field("txtEmail"))
                ->setText(QStringLiteral("ravi.nair@example.com"));
            qobject_cast<QLineEdit *>(field("txtDept"))->setText(QStringLiteral("Finance"));
            qobject_cast<QLineEdit *>(field("txtEmpID"))->setText(QStringLiteral("E1"));
            auto *purpose = qobject_cast<QComboBox *>(field("txtpurpose"));
            purpose->setCurrentIndex(purpose->findText(QStringLiteral("Official")));
        };
        const auto typeVisitor = [&](const QString &first, const QString &last) {
            type("txtVisitorFirstName", first);
            type("txtVisitorLastName", last);
            type("txtCompany", QStringLiteral("Sunrise Traders"));
            type("txtcontact", QStringLiteral("4842345678"));
            type("txtAddr", QStringLiteral("12 Lake Road"));
            type("txtVisitorcardno", QStringLiteral("7"));
            fillHost();
        };
        auto *gatePass = qobject_cast<QPushButton *>(field("cmdVisitorGatepassEntry"));

        // A pass acknowledged before the failover.
        typeVisitor(QStringLiteral("Asha"), QStringLiteral("Pillai"));
        messenger.answers = {false};
        QTest::mouseClick(gatePass, Qt::LeftButton);
        QVERIFY2(panel.slipWindow() && panel.slipWindow()->isVisible(),
                 qPrintable(messenger.texts().join(QLatin1Char('\n'))));
        QCOMPARE(panel.slipWindow()->findChild<QLabel *>(QStringLiteral("lblGatePass"))->text(),
                 QStringLiteral("1"));
        const QStringList asked = messenger.texts();
        panel.slipWindow()->back();
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdVisitorFormRefresh")),
                          Qt::LeftButton);

        // The next visitor is typed in, and the primary goes away before Gate Pass.
        typeVisitor(QStringLiteral("Priya"), QStringLiteral("Menon"));
        QVERIFY2(pair.crashPrimary(), pair.output().constData());
        if (pressedInTheOutage) {
            // The old primary is gone and the standby still reads only: the desk says so,
            // shows no slip and keeps the entry for the next press.
            messenger.clear();
            messenger.answers = {false};
            QTest::mouseClick(gatePass, Qt::LeftButton);
            QVERIFY(!messenger.texts().isEmpty());
            QCOMPARE(messenger.texts().constLast(), connectionLostError().text());
            QVERIFY(!panel.slipWindow()->isVisible());
            QVERIFY(gatePass->isEnabled());
        }
        QVERIFY2(pair.promoteStandby(), pair.output().constData());
        QCOMPARE(qobject_cast<QLineEdit *>(field("txtVisitorFirstName"))->text(),
                 QStringLiteral("Priya"));
        QCOMPARE(qobject_cast<QLineEdit *>(field("txtVisitorLastName"))->text(),
                 QStringLiteral("Menon"));
        QCOMPARE(qobject_cast<QPlainTextEdit *>(field("txtAddr"))->toPlainText(),
                 QStringLiteral("12 Lake Road"));

        // The press reaches the promoted standby: the pass is stored there, with the next number.
        messenger.clear();
        messenger.answers = {false};
        QTest::mouseClick(gatePass, Qt::LeftButton);
        QVERIFY2(panel.slipWindow() && panel.slipWindow()->isVisible(),
                 qPrintable(messenger.texts().join(QLatin1Char('\n'))));
        QCOMPARE(panel.slipWindow()->findChild<QLabel *>(QStringLiteral("lblGatePass"))->text(),
                 QStringLiteral("2"));
        // Nothing said beyond what the first pass asked: no lost connection.
        QCOMPARE(messenger.texts(), asked);
        panel.slipWindow()->close();

        QCOMPARE(scalar(opened.db, QStringLiteral("select inet_server_port()")).toInt(),
                 pair.standbyPort());
        QSqlQuery stored(opened.db);
        QVERIFY(stored.exec(QStringLiteral("select gatepass_num, first_name, last_name, "
                                           "vist_company, contact_no from visitor_information "
                                           "order by gatepass_num")));
        QStringList rows;
        while (stored.next())
            rows << QStringLiteral("%1 %2 %3 / %4 / %5")
                        .arg(stored.value(0).toString(), stored.value(1).toString(),
                             stored.value(2).toString(), stored.value(3).toString(),
                             stored.value(4).toString());
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("1 Asha Pillai / Sunrise Traders / 4842345678"),
                              QStringLiteral("2 Priya Menon / Sunrise Traders / 4842345678")}));
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_MAIN(FailoverTest)
#include "tst_failover.moc"
