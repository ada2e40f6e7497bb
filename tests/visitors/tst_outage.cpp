// A morning with an outage: passes issued online, the server stopped, two desks issuing
// provisional passes from their journals (some visitors leave, some with items), the server
// back, and both desks sending their journals at once, one of them killed (kill -9) in the
// middle of its sync and started again. Every pass gets one real number, without a gap.
#include "VisitorFixtures.h"
#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "support/OutageServer.h"
#include "visitors/ProvisionalJournal.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Each visit gets a last name made of the desk and the index, for example "desk-a No7", and
// arrives n minutes after 9:00 (No7 at 9:07). The final count of distinct last names relies on
// these names being unique.
VisitEntry morningVisit(const QString &desk, int n)
{
    VisitEntry visit = sampleVisit(QStringLiteral("Visitor"));
    visit.lastName = QStringLiteral("%1 No%2").arg(desk).arg(n);
    visit.timeIn = QTime(9, 0).addSecs(60 * n);
    return visit;
}

// Runs one query with positional bind values and returns the first column of the first row. On a
// failed exec or an empty result it logs the SQL with the error and returns an invalid QVariant,
// which toInt turns into 0, so the comparison that uses it fails.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        qWarning().noquote() << sql << "--" << query.lastError().text();
        return {};
    }
    return query.value(0);
}

} // namespace

// A single test case with no GUI. It needs an outage server and a desk driver program, both named
// by environment variables.
class OutageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoDesksThroughAnOutageLoseAndDoubleNothing();
};

void OutageTest::twoDesksThroughAnOutageLoseAndDoubleNothing()
{
    // 10 online passes plus 25 from each of two desks make 60 passes in all.
    constexpr int kOnline = 10;
    constexpr int kPerDesk = 25;
    const QStringList desks = {QStringLiteral("desk-a"), QStringLiteral("desk-b")};
    OutageServer server;
    QVERIFY2(server.configured(), "KEST_OUTAGE_SCRIPT, _DIR and _PORT are not set");
    QVERIFY2(server.start(), server.output().constData());
    QTemporaryDir folder;
    // Each desk keeps its journal in its own SQLite file in the temporary folder, for example
    // desk-a.sqlite. The driver processes and the final check reopen these same files.
    const auto journalOf = [&](const QString &desk) {
        return folder.filePath(desk + QStringLiteral(".sqlite"));
    };
    {
        Database::Opened opened =
            Database::open(DatabaseLocation::parse(server.url()), QStringLiteral("outage"));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        const VisitStore store(opened.db);
        for (int i = 0; i < kOnline; ++i)
            QVERIFY(store.issue(morningVisit(QStringLiteral("online"), i)).ok());

        QVERIFY2(server.stop(), server.output().constData());
        // The desk finds no server: the pass is not stored, and it says so.
        const auto refused = store.issue(morningVisit(QStringLiteral("online"), 99));
        QVERIFY(refused.failed());
        QVERIFY2(isConnectionLost(refused.error), qPrintable(refused.error.text()));

        // The desks go on with provisional passes; some visitors leave during the outage.
        ProvisionalJournal first(journalOf(desks.at(0)), desks.at(0));
        ProvisionalJournal second(journalOf(desks.at(1)), desks.at(1));
        // open returns an empty string on success and an error text otherwise.
        QCOMPARE(first.open(), QString());
        QCOMPARE(second.open(), QString());
        // The desks take turns, pass by pass, so their provisional passes interleave.
        for (int n = 1; n <= kPerDesk; ++n) {
            for (ProvisionalJournal *journal : {&first, &second}) {
                const auto issued = journal->issue(morningVisit(journal->desk(), n));
                QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
                const QString number = issued.value.provisionalNumber;
                // Every third visit (3, 6, 9, …) records two items, a laptop and a bag, with
                // quantity 2.
                if (n % 3 == 0)
                    QVERIFY(journal
                                ->recordItems(
                                    number,
                                    {{QStringLiteral("L-%1").arg(n), QStringLiteral("Laptop")},
                                     {QStringLiteral("B-%1").arg(n), QStringLiteral("Bag")}},
                                    2)
                                .ok());
                // Every fourth visit leaves at 11:00 plus n minutes and takes only its laptop back
                // out. Visits 12 and 24 do both, so each keeps one of its two items recorded.
                if (n % 4 == 0)
                    QVERIFY(journal
                                ->recordTimeOut(number, QTime(11, 0).addSecs(60 * n),
                                                {QStringLiteral("L-%1").arg(n)})
                                .ok());
            }
        }
        opened.db.close();
    }
    // This runs after the block, once the store and the opened handle holding the "outage"
    // connection are gone, because removeDatabase warns while copies are still alive.
    QSqlDatabase::removeDatabase(QStringLiteral("outage"));

    QVERIFY2(server.resume(), server.output().constData());
    // Syncing runs in separate processes so that one can be killed outright. Each process gets the
    // server URL, its journal file and its desk name.
    const QString driver = qEnvironmentVariable("KEST_JOURNAL_DESK");
    const auto startDesk = [&](QProcess &process, const QString &desk) {
        process.start(driver, {server.url(), journalOf(desk), desk});
        return process.waitForStarted();
    };
    QProcess killed;
    QProcess other;
    QVERIFY(startDesk(killed, desks.at(0)));
    QVERIFY(startDesk(other, desks.at(1)));
    // desk-a is killed once it has sent a few passes, in the middle of its sync.
    int sentBeforeKill = 0;
    // Counts desk-a's output lines, one per sent pass, until five are seen or a minute passes with
    // no new output.
    while (sentBeforeKill < 5) {
        if (!killed.canReadLine() && !killed.waitForReadyRead(60000))
            break;
        while (killed.canReadLine()) {
            killed.readLine();
            ++sentBeforeKill;
        }
    }
    killed.kill();
    QVERIFY(killed.waitForFinished(60000));
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // If output stalled before five lines, the loop broke early; desk-a's error output is shown to
    // explain why.
    QVERIFY2(sentBeforeKill >= 5, killed.readAllStandardError().constData());
    // desk-b runs alongside desk-a and must finish cleanly by itself.
    QVERIFY(other.waitForFinished(120000));
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    // Started again, desk-a sends what is left of its journal.
    QProcess restarted;
    QVERIFY(startDesk(restarted, desks.at(0)));
    QVERIFY(restarted.waitForFinished(120000));
    QVERIFY2(restarted.exitCode() == 0, restarted.readAllStandardError().constData());
    const int sentAfterRestart = int(restarted.readAllStandardOutput().count('\n'));
    // Together the two counts must reach desk-a's 25 passes. A larger total is accepted, so a pass
    // reported both before the kill and after the restart does not fail the check.
    QVERIFY2(sentAfterRestart > 0 && sentBeforeKill + sentAfterRestart >= kPerDesk,
             qPrintable(QStringLiteral("%1 before the kill, %2 after the restart")
                            .arg(sentBeforeKill)
                            .arg(sentAfterRestart)));

    for (const QString &desk : desks) {
        ProvisionalJournal journal(journalOf(desk), desk);
        QCOMPARE(journal.open(), QString());
        // After both syncs, neither journal may have anything left waiting.
        QVERIFY(journal.waiting().value.isEmpty());
    }
    Database::Opened opened =
        Database::open(DatabaseLocation::parse(server.url()), QStringLiteral("outage-check"));
    QVERIFY2(opened.ok(), qPrintable(opened.error));
    const QSqlDatabase db = opened.db;
    const int total = kOnline + 2 * kPerDesk;
    // Every pass once, numbered 1..total without a gap.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from visitor_information")).toInt(), total);
    QCOMPARE(scalar(db,
                    QStringLiteral("select count(distinct gatepass_num) from "
                                   "visitor_information"))
                 .toInt(),
             total);
    QCOMPARE(
        scalar(db, QStringLiteral("select max(gatepass_num) from visitor_information")).toInt(),
        total);
    QCOMPARE(scalar(db,
                    QStringLiteral("select count(distinct last_name) from "
                                   "visitor_information"))
                 .toInt(),
             total);
    // Each provisional pass mapped once, onto the pass of its own visit.
    for (const QString &desk : desks) {
        for (int n = 1; n <= kPerDesk; ++n) {
            // The expected provisional number has the form P-<desk>-<n>, for example P-desk-b-7.
            const QString provisional = QStringLiteral("P-%1-%2").arg(desk).arg(n);
            QSqlQuery query(db);
            // For one provisional number, follows its mapping to the pass and returns that pass's
            // last name, time out, item quantity, and the number of item rows stored for it.
            query.prepare(QStringLiteral(
                "select v.last_name, v.timeout, v.itemquantity, "
                "(select count(*) from itemdetail i where i.gatepass_no = v.gatepass_num) "
                "from kest_provisional_pass p join visitor_information v "
                "on v.gatepass_num = p.gatepass_num where p.provisional_num = ?"));
            query.addBindValue(provisional);
            QVERIFY(query.exec());
            QVERIFY2(query.next(), qPrintable(provisional));
            QCOMPARE(query.value(0).toString(), QStringLiteral("%1 No%2").arg(desk).arg(n));
            // Time out is set only on every fourth visit, and is null on the rest.
            QCOMPARE(query.value(1).isNull(), n % 4 != 0);
            if (n % 3 == 0) {
                QCOMPARE(query.value(2).toInt(), 2);
                // The laptop left with a visitor who left; the bag is still recorded.
                QCOMPARE(query.value(3).toInt(), n % 4 == 0 ? 1 : 2);
            } else {
                QVERIFY(query.value(2).isNull());
            }
            // A second row here would mean the provisional number was mapped twice.
            QVERIFY(!query.next());
        }
    }
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from kest_provisional_pass")).toInt(),
             2 * kPerDesk);
    // One ProvisionalPassNumbered audit entry per provisional pass, 50 in all, so the restarted
    // desk numbered none of its passes a second time.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from kest_audit where action = ?"),
                    {auditActionName(AuditAction::ProvisionalPassNumbered)})
                 .toInt(),
             2 * kPerDesk);
    // The audit trail's chain must still verify, with no fault, after the kill and the concurrent
    // syncs.
    const auto chain = AuditTrail(db).verify();
    QVERIFY2(chain.ok(), qPrintable(chain.error.text()));
    QCOMPARE(chain.value.fault, AuditCheck::Fault::None);
    opened.db.close();
}

QTEST_GUILESS_MAIN(OutageTest)
#include "tst_outage.moc"
