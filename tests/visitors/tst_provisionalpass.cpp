// Provisional passes of an outage: the desk's own journal file, and sending it to the server
// when it answers again (numbers, pairs, items, time outs; sent twice, two desks at once).
#include "VisitorFixtures.h"
#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "expected/ExpectedVisitStore.h"
#include "visitors/PassCode.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSetting.h"
#include "visitors/ProvisionalSync.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

using namespace kest;
using namespace kest::test;

namespace {

// Desk name shared by most tests; it becomes the middle of every provisional number, as in
// P-front-desk-1, and the desk column of kest_provisional_pass.
const QString kDesk = QStringLiteral("front-desk");

// Reads one value straight from a journal file through a second SQLite connection of its own, so a
// test sees what is on disk and not only what the journal object reports; it returns an invalid
// QVariant if the file does not open, the query fails or there is no row.
QVariant journalValue(const ProvisionalJournal &journal, const QString &sql)
{
    QSqlDatabase probe =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal-probe"));
    probe.setDatabaseName(journal.path());
    QVariant value;
    if (probe.open()) {
        QSqlQuery query(probe);
        if (query.exec(sql) && query.next())
            value = query.value(0);
    }
    // The handle is dropped before removeDatabase because Qt warns and keeps the connection when a
    // QSqlDatabase still refers to the name being removed.
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("journal-probe"));
    return value;
}

// A sample visit with its own time in, so passes issued one after another can be told apart and
// their order checked after sending.
VisitEntry visitAt(const QString &firstName, const QTime &timeIn)
{
    VisitEntry visit = sampleVisit(firstName);
    visit.timeIn = timeIn;
    return visit;
}

} // namespace

// Each test gets a new server database from init, while journal files live in one temporary
// directory kept for the whole run; the manual clock stands still at 2 March 2026 11:00, which is
// the sync time and cache time the tests expect back.
class ProvisionalPassTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void theJournalIsPrivateWithWriteAheadLogAndFullSync();
    void provisionalNumbersCountPerDeskAndNeverRepeat();
    void itemsAndTimeOutAreKeptInTheJournal();
    void anUnknownProvisionalNumberChangesNothing();
    void aTimeOutRecordedWhileThePassIsSentKeepsItInTheJournal();
    void sendingNumbersThePassesInOrderAndCarriesItemsAndTimeOut();
    void anExpectedVisitAndAWatchListMatchLetThroughGoWithThePass();
    void aJournalSentAgainAfterACrashStoresNothingTwice();
    void twoDesksSendingAtOnceLoseAndDoubleNothing();
    void theSiteSettingIsOffUntilTurnedOnAndEveryChangeIsAudited();
    void theDeskKeepsTheSettingAndTheCodeKeyForAnOutage_data();
    void theDeskKeepsTheSettingAndTheCodeKeyForAnOutage();

private:
    // Recreated in init and dropped in cleanup, so no test sees another's passes or gate pass
    // numbers.
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    // Never advanced by these tests, so every value taken from it is exactly 11:00 on that day.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(11, 0))};
    // Default journal file name; other names give the copies and per-desk journals that some tests
    // need.
    QString journalPath(const QString &name = QStringLiteral("journal.sqlite")) const
    {
        return m_dir.filePath(name);
    }
};

// Seeds staff before each test and deletes the default journal file, so numbering on the desk
// starts again at 1.
void ProvisionalPassTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QVERIFY(seedStaff(*m_db));
    QFile::remove(journalPath());
}

// Releasing the database here closes the server connection before the next init opens a new one.
void ProvisionalPassTest::cleanup() { m_db.reset(); }

// The journal is issued a pass first, so that the write creates the -wal file whose mode is
// checked beside the main file.
void ProvisionalPassTest::theJournalIsPrivateWithWriteAheadLogAndFullSync()
{
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    const auto issued = journal.issue(sampleVisit());
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // The User flags mirror the current user's access and are masked out; what remains must be
    // exactly owner read and write, so group and others get nothing.
    QCOMPARE(QFile::permissions(journalPath()) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // WAL mode is stored in the SQLite file itself, so a separate connection opened later still
    // reports it.
    QCOMPARE(journalValue(journal, QStringLiteral("pragma journal_mode")).toString(),
             QStringLiteral("wal"));
    // The -wal file exists while the journal stays open after a write, and it must carry the same
    // owner-only mode as the main file.
    QVERIFY(QFile::exists(journalPath() + QStringLiteral("-wal")));
    QCOMPARE(QFile::permissions(journalPath() + QStringLiteral("-wal"))
                 & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

// The inner block closes the first journal before it is reopened, to prove the counter survives a
// restart of the desk.
void ProvisionalPassTest::provisionalNumbersCountPerDeskAndNeverRepeat()
{
    {
        ProvisionalJournal journal(journalPath(), kDesk);
        QCOMPARE(journal.open(), QString());
        // Numbers take the form P-<desk>-<count>, counting from 1 on a new file.
        QCOMPARE(journal.issue(sampleVisit()).value.provisionalNumber,
                 QStringLiteral("P-front-desk-1"));
        const auto second = journal.issue(sampleVisit(QStringLiteral("Arun")));
        QCOMPARE(second.value.provisionalNumber, QStringLiteral("P-front-desk-2"));
        QVERIFY(ProvisionalJournal::looksLikeProvisionalNumber(second.value.provisionalNumber));
        // Sent and removed: the next number still follows the last one issued.
        QVERIFY(journal.remove(QStringLiteral("P-front-desk-1")).ok());
        QVERIFY(journal.remove(QStringLiteral("P-front-desk-2")).ok());
        QVERIFY(journal.waiting().value.isEmpty());
    }
    // Both earlier passes were removed, so 3 here shows the counter is kept apart from the waiting
    // passes and is not worked out from them.
    ProvisionalJournal reopened(journalPath(), kDesk);
    QCOMPARE(reopened.open(), QString());
    const auto third = reopened.issue(sampleVisit());
    QVERIFY2(third.ok(), qPrintable(third.error.text()));
    QCOMPARE(third.value.provisionalNumber, QStringLiteral("P-front-desk-3"));
    // Each issued pass also carries a positive issue token besides its number.
    QVERIFY(third.value.issueToken > 0);
}

// The middle slot is blank and the stated total is 2 while three slots are given; the read-back
// below shows that blank slots keep their place and that the total is stored apart from the slot
// count.
void ProvisionalPassTest::itemsAndTimeOutAreKeptInTheJournal()
{
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    const QString number = journal.issue(sampleVisit()).value.provisionalNumber;
    const QList<CarriedItem> slots = {{QStringLiteral("L-17"), QStringLiteral("Laptop")},
                                      {QString(), QString()},
                                      {QStringLiteral("B-2"), QStringLiteral("Bag")}};
    QVERIFY(journal.recordItems(number, slots, 2).ok());
    // The time out carries the serials that left with the visitor, here the laptop.
    QVERIFY(journal.recordTimeOut(number, QTime(12, 30, 5), {QStringLiteral("L-17")}).ok());

    // Read back as a restarted desk reads it, the number typed in lower case.
    ProvisionalJournal reopened(journalPath(), kDesk);
    QCOMPARE(reopened.open(), QString());
    // Looked up in lower case, the pass still comes back under the number exactly as it was
    // issued.
    const auto found = reopened.pass(number.toLower());
    QVERIFY2(found.ok(), qPrintable(found.error.text()));
    QVERIFY(found.value);
    const ProvisionalPass &pass = *found.value;
    QCOMPARE(pass.provisionalNumber, number);
    QCOMPARE(pass.visit.firstName, QStringLiteral("Priya"));
    QCOMPARE(pass.visit.telephone, QStringLiteral("04842345678"));
    QCOMPARE(pass.visit.meetingDate, QDate(2026, 3, 2));
    // 9:15 is the time in that sampleVisit gives, because this test does not set its own.
    QCOMPARE(pass.visit.timeIn, QTime(9, 15, 0));
    QCOMPARE(pass.itemTotal, std::optional<int>(2));
    QCOMPARE(pass.items.size(), 3);
    QCOMPARE(pass.items.at(2).serial, QStringLiteral("B-2"));
    QCOMPARE(pass.items.at(2).description, QStringLiteral("Bag"));
    QCOMPARE(pass.timeOut, std::optional<QTime>(QTime(12, 30, 5)));
    QCOMPARE(pass.returnedSerials, QStringList{QStringLiteral("L-17")});
}

// Nothing was issued, so each change to this number has to report failure, and a lookup gives no
// pass rather than an empty one.
void ProvisionalPassTest::anUnknownProvisionalNumberChangesNothing()
{
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    const QString unknown = QStringLiteral("P-front-desk-9");
    QVERIFY(journal.recordItems(unknown, {}, 1).failed());
    QVERIFY(journal.recordTimeOut(unknown, QTime(10, 0), {}).failed());
    QVERIFY(journal.remove(unknown).failed());
    QVERIFY(!journal.pass(unknown).value);
}

// Two journal objects on one file stand for the sender and the time-out panel, each with its own
// connection.
void ProvisionalPassTest::aTimeOutRecordedWhileThePassIsSentKeepsItInTheJournal()
{
    ProvisionalJournal sender(journalPath(), kDesk);
    QCOMPARE(sender.open(), QString());
    const QString number = sender.issue(sampleVisit()).value.provisionalNumber;
    // Read as sending the journal reads it, before the pass is stored on the server.
    const auto read = sender.waiting();
    QVERIFY(read.ok());
    QCOMPARE(read.value.size(), 1);
    QVERIFY(!read.value.first().timeOut);
    // Meanwhile the visitor leaves: the time-out panel's own connection to the journal.
    ProvisionalJournal gate(journalPath(), kDesk);
    QCOMPARE(gate.open(), QString());
    // The time out is written through the second connection after the sender has already read its
    // copy without one.
    QVERIFY(gate.recordTimeOut(number, QTime(11, 5), {QStringLiteral("L-17")}).ok());

    // The pass as it was sent does not leave: its time out has to follow first.
    const auto stale = sender.removeSent(read.value.first());
    QVERIFY2(stale.ok(), qPrintable(stale.error.text()));
    // removeSent succeeds but returns false when the journal row no longer matches what was sent,
    // so the stale copy leaves the pass waiting.
    QVERIFY(!stale.value);
    const auto kept = sender.pass(number);
    QVERIFY(kept.ok() && kept.value);
    QCOMPARE(kept.value->timeOut, std::optional<QTime>(QTime(11, 5)));
    // Sent with its time out, it leaves.
    const auto removed = sender.removeSent(*kept.value);
    QVERIFY2(removed.ok(), qPrintable(removed.error.text()));
    QVERIFY(removed.value);
    QVERIFY(!sender.pass(number).value);
}

void ProvisionalPassTest::sendingNumbersThePassesInOrderAndCarriesItemsAndTimeOut()
{
    // Two passes were issued online before the outage.
    QVERIFY(VisitStore(m_db->db()).issue(sampleVisit()).ok());
    QVERIFY(VisitStore(m_db->db()).issue(sampleVisit()).ok());
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    const QString first =
        journal.issue(visitAt(QStringLiteral("Asha"), QTime(9, 40))).value.provisionalNumber;
    const QString second =
        journal.issue(visitAt(QStringLiteral("Binu"), QTime(9, 50))).value.provisionalNumber;
    const QString third =
        journal.issue(visitAt(QStringLiteral("Chitra"), QTime(10, 5))).value.provisionalNumber;
    // Binu has two items and returns the laptop at time out; Chitra has a time out and no items;
    // Asha has neither.
    QVERIFY(journal
                .recordItems(second,
                             {{QStringLiteral("L-17"), QStringLiteral("Laptop")},
                              {QStringLiteral("B-2"), QStringLiteral("Bag")}},
                             2)
                .ok());
    QVERIFY(journal.recordTimeOut(second, QTime(10, 45), {QStringLiteral("L-17")}).ok());
    QVERIFY(journal.recordTimeOut(third, QTime(10, 50), {}).ok());

    // The sync is given the server connection, the journal and the fixed clock; the last argument
    // is passed as "guard".
    ProvisionalSync sync(m_db->db(), journal, m_clock, QStringLiteral("guard"));
    const auto sent = sync.sendJournal();
    QVERIFY2(sent.ok(), qPrintable(sent.error.text()));
    // The results come back in issue order, one per pass, and each pairs the provisional number
    // with its new gate pass number, 3, 4 and 5 here.
    QCOMPARE(sent.value.size(), 3);
    QCOMPARE(sent.value.at(0).provisionalNumber, first);
    QCOMPARE(sent.value.at(0).gatePassNumber, 3);
    QCOMPARE(sent.value.at(1).gatePassNumber, 4);
    QCOMPARE(sent.value.at(2).gatePassNumber, 5);
    QVERIFY(journal.waiting().value.isEmpty());

    // Stored visits are listed in gate pass order, so indexes 2, 3 and 4 hold gate passes 3, 4 and
    // 5, that is Asha, Binu and Chitra.
    const QList<StoredVisit> visits = storedVisits(*m_db);
    QCOMPARE(visits.size(), 5);
    QCOMPARE(visits.at(2).firstName, QStringLiteral("Asha"));
    QCOMPARE(visits.at(2).timeIn, QTime(9, 40));
    QCOMPARE(visits.at(2).purpose, QStringLiteral("Official "));
    QVERIFY(!visits.at(2).timedOut);
    QCOMPARE(visits.at(3).firstName, QStringLiteral("Binu"));
    QCOMPARE(visits.at(3).timeOut, QTime(10, 45));
    QCOMPARE(visits.at(3).itemQuantity.toInt(), 2);
    // The laptop left with the visitor; the bag is still recorded.
    QCOMPARE(storedItems(*m_db, 4), QStringList{QStringLiteral("B-2/Bag/2")});
    QCOMPARE(visits.at(4).timeOut, QTime(10, 50));

    // The pairs, found by the provisional number as printed or typed.
    QCOMPARE(ProvisionalSync::realNumberOf(m_db->db(), second.toLower()).value,
             std::optional<qint64>(4));
    QCOMPARE(m_db->rows(QStringLiteral("select provisional_num, gatepass_num, desk "
                                       "from kest_provisional_pass order by gatepass_num")),
             (QList<QStringList>{{first, QStringLiteral("3"), kDesk},
                                 {second, QStringLiteral("4"), kDesk},
                                 {third, QStringLiteral("5"), kDesk}}));
    // When the provisional pass was issued, and when it got its number.
    const QString timesOf = QStringLiteral(
        "select issued_on, issued_at, synced_at from kest_provisional_pass where gatepass_num = ?");
    QSqlQuery read(m_db->db());
    read.prepare(timesOf);
    read.addBindValue(4);
    QVERIFY(read.exec() && read.next());
    QCOMPARE(dateFromSql(read.value(0)), QDate(2026, 3, 2));
    QCOMPARE(timeFromSql(read.value(1)), QTime(9, 50));
    QCOMPARE(timeFromSql(read.value(2)), QTime(11, 0));
    // One ProvisionalPassNumbered entry is expected per pass, its subject the new gate pass number
    // and its details the provisional number and desk.
    const auto audit = AuditTrail(m_db->db()).entries();
    QVERIFY(audit.ok());
    QStringList numbered;
    for (const AuditEntry &entry : audit.value) {
        if (entry.action == auditActionName(AuditAction::ProvisionalPassNumbered))
            numbered << entry.subject + QLatin1Char(' ') + entry.details;
    }
    QCOMPARE(numbered,
             (QStringList{QStringLiteral("3 provisional pass %1 of desk %2").arg(first, kDesk),
                          QStringLiteral("4 provisional pass %1 of desk %2").arg(second, kDesk),
                          QStringLiteral("5 provisional pass %1 of desk %2").arg(third, kDesk)}));
}

// A provisional pass of an expected visitor, and one of a visitor the desk let through a
// watch-list warning: both kept in the journal, and when it is sent the expected visit is
// arrived with the real number and the override is audited under it, as for a pass online.
void ProvisionalPassTest::anExpectedVisitAndAWatchListMatchLetThroughGoWithThePass()
{
    // An expected visit is announced at another desk the day before, for the same person and
    // employee the provisional pass will name.
    ExpectedVisit announced;
    announced.firstName = QStringLiteral("Asha");
    announced.lastName = QStringLiteral("Menon");
    announced.company = QStringLiteral("Sunrise Traders");
    announced.telephone = QStringLiteral("04842345678");
    announced.employeeId = QStringLiteral("E1");
    announced.purpose = QStringLiteral("Official");
    announced.date = m_clock.today();
    const auto expectedId = ExpectedVisitStore(m_db->db(), QStringLiteral("DESK1"))
                                .announce(announced, m_clock.today().addDays(-1));
    QVERIFY(expectedId.ok());
    // The override text is stored with the pass as it stands and must come out word for word in
    // the audit.
    const QString override = QStringLiteral("watch list entry 4, warn, confirmed by the desk from "
                                            "its copy while the database server did not answer");
    QString expectedPass;
    QString watchedPass;
    {
        ProvisionalJournal journal(journalPath(), kDesk);
        QCOMPARE(journal.open(), QString());
        VisitEntry expected = visitAt(QStringLiteral("Asha"), QTime(9, 40));
        expected.expectedVisitId = expectedId.value;
        // This issue form takes an issue token and, for the second pass, the override text; the
        // first pass has none.
        expectedPass = journal.issue(expected, VisitStore::newIssueToken()).value.provisionalNumber;
        watchedPass = journal
                          .issue(visitAt(QStringLiteral("Binu"), QTime(9, 50)),
                                 VisitStore::newIssueToken(), override)
                          .value.provisionalNumber;
        QVERIFY(!expectedPass.isEmpty() && !watchedPass.isEmpty());
    }
    // Kept in the file: read back by the journal opened again.
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    // Waiting passes are listed in issue order: the expected visitor first, then the one let
    // through the warning.
    const QList<ProvisionalPass> kept = journal.waiting().value;
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).visit.expectedVisitId, expectedId.value);
    QCOMPARE(kept.at(0).watchListOverride, std::optional<QString>());
    // An expected visit id of 0 marks a pass with no expected visit.
    QCOMPARE(kept.at(1).visit.expectedVisitId, 0);
    QCOMPARE(kept.at(1).watchListOverride, std::optional<QString>(override));

    // No online passes exist in this test, so the two passes take gate pass numbers 1 and 2.
    const auto sent =
        ProvisionalSync(m_db->db(), journal, m_clock, QStringLiteral("guard")).sendJournal();
    QVERIFY2(sent.ok(), qPrintable(sent.error.text()));
    QCOMPARE(sent.value.size(), 2);
    const auto arrived = ExpectedVisitStore(m_db->db()).visit(expectedId.value);
    QVERIFY(arrived.ok() && arrived.value);
    QCOMPARE(arrived.value->state, ExpectedState::Arrived);
    // Sending marks the expected visit arrived under the real number, 1, and not under the
    // provisional one.
    QCOMPARE(arrived.value->gatePassNumber, 1);
    const auto audit = AuditTrail(m_db->db()).entries();
    QVERIFY(audit.ok());
    QStringList entries;
    // Only pass-issued and override entries are kept, in the order the trail returns them, to
    // compare with the three expected lines.
    for (const AuditEntry &entry : audit.value) {
        if (entry.action == auditActionName(AuditAction::PassIssued)
            || entry.action == auditActionName(AuditAction::WatchListOverridden))
            entries << QStringLiteral("%1 %2 %3").arg(entry.action, entry.subject, entry.details);
    }
    QCOMPARE(entries,
             (QStringList{
                 QStringLiteral("%1 1 employee E1, expected visit %2")
                     .arg(auditActionName(AuditAction::PassIssued))
                     .arg(expectedId.value),
                 QStringLiteral("%1 2 employee E1").arg(auditActionName(AuditAction::PassIssued)),
                 QStringLiteral("%1 2 %2").arg(auditActionName(AuditAction::WatchListOverridden),
                                               override)}));
}

// Three passes; the second gets a laptop that it returns at time out, so its stored items end
// empty.
void ProvisionalPassTest::aJournalSentAgainAfterACrashStoresNothingTwice()
{
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    for (int i = 0; i < 3; ++i)
        QVERIFY(journal.issue(visitAt(QStringLiteral("Visitor%1").arg(i), QTime(9, i))).ok());
    const QString second = journal.waiting().value.at(1).provisionalNumber;
    QVERIFY(
        journal.recordItems(second, {{QStringLiteral("L-1"), QStringLiteral("Laptop")}}, 1).ok());
    QVERIFY(journal.recordTimeOut(second, QTime(10, 0), {QStringLiteral("L-1")}).ok());
    // The journal as it was before the sync: a desk that crashed after the server had
    // committed everything, but before its journal entries were removed.
    const QString before = journalPath(QStringLiteral("before.sqlite"));
    QFile::remove(before);
    QFile::remove(before);
    QVERIFY(QFile::copy(journalPath(), before));
    // A -wal file may hold rows not yet in the main file, so it is copied too when it exists;
    // without it the copy could lack passes.
    if (QFile::exists(journalPath() + QStringLiteral("-wal")))
        QVERIFY(
            QFile::copy(journalPath() + QStringLiteral("-wal"), before + QStringLiteral("-wal")));

    // No user is given to this sync, unlike in the tests above.
    const auto sent = ProvisionalSync(m_db->db(), journal, m_clock).sendJournal();
    QVERIFY2(sent.ok(), qPrintable(sent.error.text()));
    QCOMPARE(sent.value.size(), 3);

    ProvisionalJournal crashed(before, kDesk);
    QCOMPARE(crashed.open(), QString());
    QCOMPARE(crashed.waiting().value.size(), 3);
    // The copy still lists all three passes; sending it again must return the same pairs and store
    // nothing new, so the server has to recognise provisional numbers it has already numbered.
    const auto again = ProvisionalSync(m_db->db(), crashed, m_clock).sendJournal();
    QVERIFY2(again.ok(), qPrintable(again.error.text()));
    QCOMPARE(again.value.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(again.value.at(i).provisionalNumber, sent.value.at(i).provisionalNumber);
        QCOMPARE(again.value.at(i).gatePassNumber, sent.value.at(i).gatePassNumber);
    }
    // Passes the server already holds are still removed from the replayed journal.
    QVERIFY(crashed.waiting().value.isEmpty());
    // Exactly three visits, pairs and numbering audit entries after two sends prove that nothing
    // was stored twice.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from visitor_information")).toInt(), 3);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from kest_provisional_pass")).toInt(), 3);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from kest_audit where action = ?"),
                          {auditActionName(AuditAction::ProvisionalPassNumbered)})
                 .toInt(),
             3);
    QCOMPARE(storedItems(*m_db, 2), QStringList());
    // The second visit keeps the time out it was sent with the first time.
    QCOMPARE(storedVisits(*m_db).at(1).timeOut, QTime(10, 0));
}

void ProvisionalPassTest::twoDesksSendingAtOnceLoseAndDoubleNothing()
{
    // Each desk has its own journal file and issues 25 passes a minute apart, the desk name
    // serving as the visitor's first name.
    constexpr int kPerDesk = 25;
    const QStringList desks = {QStringLiteral("desk-a"), QStringLiteral("desk-b")};
    for (const QString &desk : desks) {
        ProvisionalJournal journal(journalPath(desk + QStringLiteral(".sqlite")), desk);
        QCOMPARE(journal.open(), QString());
        for (int i = 0; i < kPerDesk; ++i)
            QVERIFY(journal.issue(visitAt(desk, QTime(9, 0).addSecs(60 * i))).ok());
    }
    // Each desk sends on its own connection, from its own thread, at the same time.
    const DatabaseLocation location = DatabaseLocation::parse(m_db->location());
    // Starts as empty strings; each thread writes only its own index, and any text left here is
    // that desk's failure.
    QStringList failures(desks.size());
    std::vector<std::thread> senders;
    for (int d = 0; d < desks.size(); ++d) {
        senders.emplace_back([&, d] {
            const QString connection = QStringLiteral("sender-%1").arg(d);
            {
                Database::Opened opened = Database::open(location, connection);
                if (!opened.ok()) {
                    failures[d] = opened.error;
                    return;
                }
                ProvisionalJournal journal(journalPath(desks.at(d) + QStringLiteral(".sqlite")),
                                           desks.at(d));
                if (const QString error = journal.open(); !error.isEmpty()) {
                    failures[d] = error;
                } else {
                    // A clock of its own per thread, set to the same moment as the fixture clock.
                    const ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
                    const auto sent = ProvisionalSync(opened.db, journal, clock).sendJournal();
                    if (!sent.ok())
                        failures[d] = sent.error.text();
                    else if (sent.value.size() != kPerDesk)
                        failures[d] = QStringLiteral("sent %1").arg(sent.value.size());
                }
                opened.db.close();
            }
            QSqlDatabase::removeDatabase(connection);
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    // Every entry still empty means both desks sent all 25 without error.
    QCOMPARE(failures, QStringList(desks.size()));
    // Gate pass numbers must run 1 to 50 with no gap or repeat, each joined to a distinct
    // provisional number.
    const auto numbers = m_db->rows(QStringLiteral(
        "select v.gatepass_num, p.provisional_num from visitor_information v "
        "join kest_provisional_pass p on p.gatepass_num = v.gatepass_num order by v.gatepass_num"));
    QCOMPARE(numbers.size(), 2 * kPerDesk);
    QSet<QString> provisional;
    for (int i = 0; i < numbers.size(); ++i) {
        QCOMPARE(numbers.at(i).at(0).toInt(), i + 1);
        provisional.insert(numbers.at(i).at(1));
    }
    QCOMPARE(provisional.size(), 2 * kPerDesk);
    // Each desk's passes kept their order among themselves.
    for (const QString &desk : desks) {
        const auto own = m_db->rows(
            QStringLiteral("select p.provisional_num from kest_provisional_pass p where p.desk = ? "
                           "order by p.gatepass_num"),
            {desk});
        for (int i = 0; i < own.size(); ++i)
            QCOMPARE(own.at(i).at(0), QStringLiteral("P-%1-%2").arg(desk).arg(i + 1));
    }
}

void ProvisionalPassTest::theSiteSettingIsOffUntilTurnedOnAndEveryChangeIsAudited()
{
    // The setting is changed in the name of "admin", the user that the audit entries below must
    // record.
    const ProvisionalSetting setting(m_db->db(), QStringLiteral("admin"));
    QCOMPARE(setting.allowed().value, false);
    QVERIFY(setting.setAllowed(true).ok());
    QCOMPARE(setting.allowed().value, true);
    // Every desk reads the same setting.
    QCOMPARE(ProvisionalSetting(m_db->db()).allowed().value, true);
    QVERIFY(setting.setAllowed(false).ok());
    QCOMPARE(setting.allowed().value, false);

    // Each of the two changes must leave one SettingsChanged entry, user, subject and old and new
    // value joined with bars, in the order made.
    const auto audit = AuditTrail(m_db->db()).entries();
    QVERIFY(audit.ok());
    QStringList changes;
    for (const AuditEntry &entry : audit.value) {
        if (entry.action == auditActionName(AuditAction::SettingsChanged))
            changes << QStringList{entry.user, entry.subject, entry.details}.join(u'|');
    }
    QCOMPARE(changes,
             (QStringList{QStringLiteral("admin|provisional passes|off -> on"),
                          QStringLiteral("admin|provisional passes|on -> off")}));
}

// Runs the test below once with provisional passes allowed and once without.
void ProvisionalPassTest::theDeskKeepsTheSettingAndTheCodeKeyForAnOutage_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed: the key is kept") << true;
    QTest::newRow("not allowed: no key on the desk") << false;
}

// The desk's copy is made while the server is reachable, then the server database is dropped, and
// a restarted desk must find the setting and the key in its journal file alone.
void ProvisionalPassTest::theDeskKeepsTheSettingAndTheCodeKeyForAnOutage()
{
    QFETCH(bool, allowed);
    QVERIFY(ProvisionalSetting(m_db->db()).setAllowed(allowed).ok());
    // The server's pass code, taken while the database is still there, later reads the code made
    // from the desk's copy.
    const auto serverCode = PassCode::ofDatabase(m_db->db());
    QVERIFY(serverCode.ok());
    {
        ProvisionalJournal journal(journalPath(), kDesk);
        QCOMPARE(journal.open(), QString());
        // A new journal holds no cached site until cacheOnDesk has written one.
        QCOMPARE(journal.cachedSite().value, std::nullopt);
        QVERIFY(ProvisionalSetting(m_db->db()).cacheOnDesk(journal, m_clock.now()).ok());
    }
    // The server gone, a desk started again still knows both from its own file.
    m_db.reset();
    ProvisionalJournal journal(journalPath(), kDesk);
    QCOMPARE(journal.open(), QString());
    const auto cached = journal.cachedSite();
    QVERIFY2(cached.ok(), qPrintable(cached.error.text()));
    QVERIFY(cached.value.has_value());
    QCOMPARE(cached.value->allowed, allowed);
    // The cache time is the clock time given to cacheOnDesk, 11:00 here.
    QCOMPARE(cached.value->cachedAt, m_clock.now());
    if (allowed) {
        // A provisional code made with the desk's copy reads at any desk of the site.
        const QString code =
            PassCode(cached.value->codeKey).provisionalPayloadFor(QStringLiteral("P-front-desk-1"));
        QCOMPARE(serverCode.value.readProvisional(code).provisionalNumber,
                 QStringLiteral("P-FRONT-DESK-1"));
    } else {
        // When provisional passes are not allowed, no key is kept on the desk.
        QVERIFY(cached.value->codeKey.isEmpty());
    }
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(ProvisionalPassTest)
#include "tst_provisionalpass.moc"
