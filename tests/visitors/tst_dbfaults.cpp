// The desk when its database fails under it: a PostgreSQL connection ended by the server or
// the network, a server that stays away, a commit whose answer never arrives, a SQLite file
// that is busy or removed. No pass is ever shown without its stored row, none is stored twice,
// and no failure passes for success.
#include "VisitorFixtures.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "desk/Clock.h"
#include "devices/DevicePathStore.h"
#include "masters/DepartmentStore.h"
#include "search/VisitSearch.h"
#include "session/LoginGate.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "support/DropProxy.h"
#include "support/TestDatabase.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassCode.h"
#include "visitors/VisitStore.h"

#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Name under which the desk's own QSqlDatabase connection is registered, so that cleanup can close
// and remove it by name whatever state the test left it in.
const QString kDesk = QStringLiteral("desk");

// Each value picks one desk operation that endedConnectionIsReopened runs once, straight after the
// server has ended the desk's session.
enum class Action { GatePass, NextNumber, OpenPasses, Search, Login, Items, TimeOut };

// How a try of a change loses its connection: ended before the change is stored, or after the
// server committed it, before the desk hears so.
enum class Cut { BeforeCommit, AtCommitAnswer };

} // namespace

// These declarations let the enums travel as QTest data columns, so QTest::addColumn<Action>/<Cut>
// and QFETCH can carry them.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Cut)

class DbFaultsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh TestDatabase is made for every test and seeded with staff, so no test sees rows left
    // by another.
    void init();
    // The desk connection is closed and removed before the test database is reset.
    void cleanup();
    void endedConnectionIsReopened_data();
    void endedConnectionIsReopened();
    void serverAwayFailsClearlyAndDeskWorksWhenItIsBack();
    void unansweredCommitStoresExactlyOnePass();
    void unansweredCommitIsToldAsSuch_data();
    void unansweredCommitIsToldAsSuch();
    void unansweredInsertOutsideATransactionIsNotMadeAgain();
    void failedRetryAfterAnUnansweredCommitIsOfUnknownOutcome_data();
    void failedRetryAfterAnUnansweredCommitIsOfUnknownOutcome();
    void sameEntryAfterAnUnansweredCommitStoresOnePass();
    void numberIsReadOnceTheOtherDeskHasCommitted();
    void retriedEntryFindsThePassItAlreadyStored();
    void busyFileGivesAPlainMessage();
    void removedFileIsNamed();

private:
    // The desk's own connection, straight to the server or through `proxy`.
    QSqlDatabase openDesk(const DropProxy *proxy = nullptr);
    void endDeskSession(const QSqlDatabase &desk);
    int visitCount() const;

    std::unique_ptr<TestDatabase> m_db;
};

void DbFaultsTest::init()
{
    // If the database cannot be opened, the test stops here and reports the database's own error
    // text.
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QVERIFY(seedStaff(*m_db));
}

void DbFaultsTest::cleanup()
{
    // Passing false means a connection that is missing or already closed is not opened just to be
    // closed again.
    QSqlDatabase::database(kDesk, false).close();
    QSqlDatabase::removeDatabase(kDesk);
    // The test database is released last, after no desk connection refers to it.
    m_db.reset();
}

// Parses the test database's location and replaces only the port with the proxy's port, so all the
// desk's traffic passes through the proxy. On failure it logs the error and still returns
// opened.db, so callers check isOpen() themselves.
QSqlDatabase DbFaultsTest::openDesk(const DropProxy *proxy)
{
    DatabaseLocation where = DatabaseLocation::parse(m_db->location());
    if (proxy)
        where.port = proxy->port();
    const Database::Opened opened = Database::open(where, kDesk);
    if (!opened.ok())
        qWarning().noquote() << opened.error;
    return opened.db;
}

// What an administrator (or a server restart) does to a session: ends it from outside.
void DbFaultsTest::endDeskSession(const QSqlDatabase &desk)
{
    // The desk's own session reports its server process id. That pid is then ended from m_db's
    // separate connection, so the desk learns of it only at its next statement. Both functions are
    // PostgreSQL's, which is why every caller skips on SQLite.
    QSqlQuery pid(desk);
    QVERIFY(pid.exec(QStringLiteral("select pg_backend_pid()")) && pid.next());
    QVERIFY(m_db->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid.value(0)}));
}

// Counts through m_db rather than the desk, so the result shows what the server actually holds
// whatever state the desk's connection is in.
int DbFaultsTest::visitCount() const
{
    return m_db->scalar(QStringLiteral("select count(*) from visitor_information")).toInt();
}

void DbFaultsTest::endedConnectionIsReopened_data()
{
    // There is one row per Action value, and each row runs the same setup, then one operation on
    // the ended connection.
    QTest::addColumn<Action>("action");
    QTest::newRow("gate pass") << Action::GatePass;
    QTest::newRow("next number") << Action::NextNumber;
    QTest::newRow("open passes") << Action::OpenPasses;
    QTest::newRow("search") << Action::Search;
    QTest::newRow("login") << Action::Login;
    QTest::newRow("items") << Action::Items;
    QTest::newRow("time out") << Action::TimeOut;
}

// The user and the first pass are made before the session ends, so each operation has data to read
// or change. Each operation must then succeed on its first call: the stores are expected to reopen
// the lost connection themselves rather than report it.
void DbFaultsTest::endedConnectionIsReopened()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file has no connection to lose");
    QFETCH(Action, action);
    QSqlDatabase desk = openDesk();
    QVERIFY(desk.isOpen());
    const VisitStore store(desk);
    UserAccounts accounts(desk, kDefaultScrambleKey);
    QCOMPARE(accounts.createUser(QStringLiteral("DESK"), QStringLiteral("desk99")).value,
             UserAccounts::Creation::Created);
    // The first pass uses the name "Asha" so that it can be told apart from the default sample
    // visit, which is stored as "Priya".
    const auto first = store.issue(sampleVisit(QStringLiteral("Asha")));
    QVERIFY2(first.ok(), qPrintable(first.error.text()));

    endDeskSession(desk);

    switch (action) {
    case Action::GatePass: {
        const auto issued = store.issue(sampleVisit());
        QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
        // If the first pass got number N, the pass made after the reconnect must be N+1 with two
        // rows in all. That shows the number was read on the reopened connection, with none
        // skipped or reused.
        QCOMPARE(issued.value, first.value + 1);
        QCOMPARE(visitCount(), 2);
        QCOMPARE(m_db->scalar(QStringLiteral("select first_name from visitor_information "
                                             "where gatepass_num = ?"),
                              {issued.value})
                     .toString(),
                 QStringLiteral("Priya"));
        break;
    }
    case Action::NextNumber: {
        const auto next = store.nextGatePassNumber();
        QVERIFY2(next.ok(), qPrintable(next.error.text()));
        QCOMPARE(next.value, first.value + 1);
        break;
    }
    case Action::OpenPasses: {
        const auto open = store.openPasses(sampleVisit().meetingDate);
        QVERIFY2(open.ok(), qPrintable(open.error.text()));
        // Only the first pass is open on the meeting date, because no time-out has been recorded
        // for it.
        QCOMPARE(open.value, QList<qint64>{first.value});
        break;
    }
    case Action::Search: {
        SearchCriteria criteria;
        // The stored name is "Asha". A single row for the lowercase criterion is what the search
        // is expected to return after the reconnect.
        criteria.firstName = QStringLiteral("asha");
        criteria.from = criteria.to = sampleVisit().meetingDate;
        const auto found = VisitSearch(desk).run(criteria);
        QVERIFY2(found.ok(), qPrintable(found.error.text()));
        QCOMPARE(found.value.rowCount(), 1);
        break;
    }
    case Action::Login: {
        ManualClock clock;
        // The account was created as "DESK" and the login uses "desk". The test expects LoggedIn
        // on the reopened connection with that lowercase name.
        LoginGate gate(desk, accounts, clock, QStringLiteral("front"));
        const auto answer = gate.tryLogin(QStringLiteral("desk"), QStringLiteral("desk99"));
        QVERIFY2(answer.ok(), qPrintable(answer.error.text()));
        QCOMPARE(answer.value.outcome, LoginGate::Outcome::LoggedIn);
        break;
    }
    case Action::Items: {
        const QSqlError error =
            store.storeItems(first.value, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}}, 1)
                .error;
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        // The item is read back through m_db, so this checks the server's rows rather than the
        // desk's reply.
        QCOMPARE(storedItems(*m_db, first.value), QStringList{QStringLiteral("SN-1/Laptop/1")});
        break;
    }
    case Action::TimeOut: {
        const QSqlError error = store.recordTimeOut(first.value, QTime(10, 0), {}).error;
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        // A non-null timeout column on the server is the only proof that the time-out was written.
        QVERIFY(!m_db->scalar(QStringLiteral("select timeout from visitor_information "
                                             "where gatepass_num = ?"),
                              {first.value})
                     .isNull());
        break;
    }
    }
}

// A proxy stands between the desk and the server. While it refuses, every operation must fail with
// the connection-lost error and store nothing. Once it accepts again, the same VisitStore works
// with no reopening by the test.
void DbFaultsTest::serverAwayFailsClearlyAndDeskWorksWhenItIsBack()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file has no server to lose");
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    const VisitStore store(desk);
    const auto first = store.issue(sampleVisit(QStringLiteral("Asha")));
    QVERIFY2(first.ok(), qPrintable(first.error.text()));

    proxy.setRefusing(true);
    const auto issued = store.issue(sampleVisit());
    QVERIFY(!issued.ok());
    // The exact text of connectionLostError is expected, not the driver's message.
    QCOMPARE(issued.error.text(), connectionLostError().text());
    QCOMPARE(visitCount(), 1);
    // The items call is refused, and the server holds no item for the first pass afterwards.
    const QSqlError items = store.storeItems(first.value, {{QStringLiteral("SN-1"), {}}}, 1).error;
    QVERIFY(isConnectionLost(items));
    QVERIFY(storedItems(*m_db, first.value).isEmpty());
    const QSqlError timeOut = store.recordTimeOut(first.value, QTime(10, 0), {}).error;
    QVERIFY(isConnectionLost(timeOut));
    const auto next = store.nextGatePassNumber();
    QVERIFY(isConnectionLost(next.error));
    const auto open = store.openPasses(sampleVisit().meetingDate);
    QVERIFY(isConnectionLost(open.error));

    // Back without restarting anything.
    proxy.setRefusing(false);
    const auto again = store.issue(sampleVisit());
    QVERIFY2(again.ok(), qPrintable(again.error.text()));
    // The refused issue stored nothing, so the next number follows straight on from the first
    // pass.
    QCOMPARE(again.value, first.value + 1);
    QCOMPARE(visitCount(), 2);
    // The time-out that was refused earlier can now be recorded on the same pass.
    const QSqlError closed = store.recordTimeOut(first.value, QTime(10, 0), {}).error;
    QVERIFY2(!closed.isValid(), qPrintable(closed.text()));
}

void DbFaultsTest::unansweredCommitStoresExactlyOnePass()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite commit cannot lose its answer");
    // The proxy forwards to the real server port, and the desk is opened on the proxy's own port.
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    const VisitStore store(desk);

    // The server commits the pass but its answer to the commit never reaches the desk.
    proxy.dropAtNextCommitAnswer();
    const auto issued = store.issue(sampleVisit());
    // A count of one proves the fault actually fired during this issue.
    QCOMPARE(proxy.answersDropped(), 1);
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // Number 1 and a single row: the store reports the pass the server committed and does not
    // insert a second one on its reconnect.
    QCOMPARE(issued.value, 1);
    QCOMPARE(visitCount(), 1);
    QCOMPARE(
        m_db->scalar(QStringLiteral("select gatepass_num from visitor_information")).toLongLong(),
        issued.value);
}

void DbFaultsTest::unansweredCommitIsToldAsSuch_data()
{
    // In the department row the server stays reachable after the lost answer. In the gate pass row
    // the true flag keeps the proxy refusing, so the retry cannot reach the server either.
    QTest::addColumn<QString>("change");
    // Not made again by itself (a second try could store it twice).
    QTest::newRow("a department") << QStringLiteral("department");
    // Made again where that is safe, but the server stays away.
    QTest::newRow("a gate pass while the server stays away") << QStringLiteral("gate pass");
}

void DbFaultsTest::unansweredCommitIsToldAsSuch()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite commit cannot lose its answer");
    QFETCH(QString, change);
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    QSqlError error;
    if (change == QLatin1String("department")) {
        proxy.dropAtNextCommitAnswer();
        error = DepartmentStore(desk).add(QStringLiteral("HR"), QStringLiteral("People")).error;
        // The row count shows the server did commit the department although the desk never heard
        // so.
        QCOMPARE(
            m_db->scalar(QStringLiteral("select count(*) from dept_mast where dept_code = 'HR'"))
                .toInt(),
            1);
    } else {
        proxy.dropAtNextCommitAnswer(true);
        error = VisitStore(desk).issue(sampleVisit()).error;
        QCOMPARE(visitCount(), 1);
    }
    // Both rows end with the same unknown-outcome message, whether the store did not retry or its
    // retry could not get through.
    QCOMPARE(proxy.answersDropped(), 1);
    // The server stored it; the desk cannot know, and says so: never the driver's words.
    QCOMPARE(error.text(), commitUnknownError().text());
    QVERIFY(error.text().contains(QLatin1String("may not have been stored")));
}

void DbFaultsTest::unansweredInsertOutsideATransactionIsNotMadeAgain()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file has no connection to lose");
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    // A picture's path is stored by one insert of its own; its answer is lost. Running it once
    // more on the reopened connection would store it twice.
    proxy.dropAtNextAnswerTo("insert into imagelibrary");
    // The picture's insert runs alone, outside a transaction. Its lost answer must come back as
    // connection lost, and a count of exactly one shows the insert was not run a second time.
    const DbStatus recorded =
        DevicePathStore(desk).recordPicture(QStringLiteral("/photos/asha.jpg"));
    QCOMPARE(proxy.answersDropped(), 1);
    QVERIFY(!recorded.ok());
    QVERIFY2(isConnectionLost(recorded.error), qPrintable(recorded.error.text()));
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from imagelibrary")).toInt(), 1);
}

void DbFaultsTest::failedRetryAfterAnUnansweredCommitIsOfUnknownOutcome_data()
{
    // Columns: how the first try is cut, how the retry is cut, whether the error must be the
    // unknown-outcome one, and how many LAB rows the server ends with.
    QTest::addColumn<Cut>("first");
    QTest::addColumn<Cut>("retry");
    QTest::addColumn<bool>("unknown"); // told "may not have been stored", not "lost"
    QTest::addColumn<int>("stored");
    // The first try's commit reaches the server (1 row), and the retry is refused. The first
    // commit may have stored the change, so the outcome is unknown.
    QTest::newRow("commit unanswered, the retry finds the server away")
        << Cut::AtCommitAnswer << Cut::BeforeCommit << true << 1;
    // The first try's connection ends before anything is stored, and the retry's commit lands but
    // its answer is dropped: 1 row, unknown.
    QTest::newRow("connection ended, the retry's commit unanswered")
        << Cut::BeforeCommit << Cut::AtCommitAnswer << true << 1;
    // Neither try reaches a commit: 0 rows, and a plain connection-lost error.
    QTest::newRow("connection ended, the retry finds the server away")
        << Cut::BeforeCommit << Cut::BeforeCommit << false << 0;
}

void DbFaultsTest::failedRetryAfterAnUnansweredCommitIsOfUnknownOutcome()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file has no connection to lose");
    QFETCH(Cut, first);
    QFETCH(Cut, retry);
    QFETCH(bool, unknown);
    QFETCH(int, stored);
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    // A change that may run twice; after its second try the server stays away.
    int tries = 0;
    const DbStatus result =
        changeWithReconnect(desk, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
            // `last` is true only on the second call, which the test expects to be the final one.
            const bool last = ++tries == 2;
            // An AtCommitAnswer cut drops the commit answer, and on the last try the server also
            // stays away. A BeforeCommit cut ends the connection on the first try and refuses all
            // connections on the last.
            if ((last ? retry : first) == Cut::AtCommitAnswer)
                proxy.dropAtNextCommitAnswer(last);
            else if (last)
                proxy.setRefusing(true);
            else
                proxy.dropAll();
            return runStatement(
                query, QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
                {QStringLiteral("LAB"), QStringLiteral("Laboratory")});
        });
    // Exactly two runs of the change are expected, even though Rerun::EvenAfterCommit allows a
    // rerun after a commit.
    QCOMPARE(tries, 2);
    QVERIFY(!result.ok());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from dept_mast where dept_code = 'LAB'"))
                 .toInt(),
             stored);
    // A commit of either try may have stored the change: the desk says it cannot know.
    QCOMPARE(result.error.text(),
             unknown ? commitUnknownError().text() : connectionLostError().text());
}

void DbFaultsTest::sameEntryAfterAnUnansweredCommitStoresOnePass()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite commit cannot lose its answer");
    DropProxy proxy(quint16(DatabaseLocation::parse(m_db->location()).port));
    QSqlDatabase desk = openDesk(&proxy);
    QVERIFY(desk.isOpen());
    // Running this before any fault is set means the next commit whose answer is dropped is the
    // pass's own, not the key's.
    QVERIFY(PassCode::ofDatabase(desk).ok()); // the site's key, made at the first pass
    const VisitForm form = validVisitForm();
    ManualClock clock;
    const Session session{true, QStringLiteral("DESK")};
    // The same GatePassIssue and the same form are used for both presses.
    GatePassIssue issue(desk, clock, session);

    // The commit's answer is lost and the server stays away: the desk cannot tell.
    proxy.dropAtNextCommitAnswer(true);
    const GatePassIssue::Result first = issue.issue(form);
    QVERIFY(!first.ok());
    QCOMPARE(first.error.text(), commitUnknownError().text());
    // The server holds the pass while the desk reports it cannot know.
    QCOMPARE(visitCount(), 1);

    // The server is back; the same entry pressed again finds the pass it stored.
    proxy.setRefusing(false);
    const GatePassIssue::Result again = issue.issue(form);
    QVERIFY2(again.ok(), qPrintable(again.error.text()));
    QCOMPARE(again.value.slip.gatePassNumber, 1);
    // Pass 1 comes back and the count stays at one: the second press found the stored pass and did
    // not issue a new one.
    QCOMPARE(visitCount(), 1);
}

void DbFaultsTest::numberIsReadOnceTheOtherDeskHasCommitted()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a SQLite file is written by one desk at a time from the start");
    // Desk A is issuing: it holds the lock of the visits and has stored its pass, not yet
    // committed.
    QSqlDatabase deskA = openDesk();
    QVERIFY(deskA.isOpen());
    // A's transaction stays open until its commit below, so its exclusive lock and the uncommitted
    // row 1 block other writers until then.
    QVERIFY(deskA.transaction());
    QSqlQuery a(deskA);
    QVERIFY(a.exec(QStringLiteral("lock table visitor_information in exclusive mode")));
    QVERIFY(a.exec(QStringLiteral("insert into visitor_information (gatepass_num, first_name) "
                                  "values (1, 'Asha')")));

    // Desk B starts issuing meanwhile, on a connection of its own.
    DbResult<qint64> issuedByB;
    const QString location = m_db->location();
    // Desk B opens its own named connection inside the thread. The inner braces end the Opened
    // value and the VisitStore before removeDatabase runs, so no handle to that connection remains
    // when it is removed. issuedByB is read only after wait() returns.
    QThread *deskB = QThread::create([&issuedByB, location] {
        const QString name = QStringLiteral("desk B");
        {
            const Database::Opened opened = Database::open(DatabaseLocation::parse(location), name);
            if (!opened.ok()) {
                issuedByB.error = makeError(opened.error);
                return;
            }
            issuedByB = VisitStore(opened.db).issue(sampleVisit());
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    deskB->start();
    // B waits for A's lock (the server says so), then A commits.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_db->scalar(QStringLiteral("select count(*) from pg_locks l, pg_class c "
                                    "where l.relation = c.oid and c.relname = "
                                    "'visitor_information' and not l.granted"))
                .toInt()
            == 1,
        20000);
    QVERIFY(deskA.commit());
    // B is given up to 30 s to finish once A's lock is released.
    QVERIFY(deskB->wait(30000));
    delete deskB;

    // Distinct numbers, no error: B read the largest number once it had the lock.
    QVERIFY2(issuedByB.ok(), qPrintable(issuedByB.error.text()));
    // A's committed pass is 1, so B, reading the largest number only after it got the lock, gets 1
    // + 1 = 2.
    QCOMPARE(issuedByB.value, 2);
    QCOMPARE(m_db->rows(QStringLiteral("select gatepass_num, first_name from visitor_information "
                                       "order by gatepass_num")),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Asha")},
                                 {QStringLiteral("2"), QStringLiteral("Priya")}}));
}

void DbFaultsTest::retriedEntryFindsThePassItAlreadyStored()
{
    // This runs on either backend, on the test database's own connection, with no fault at all.
    const VisitStore store(m_db->db());
    const qint64 token = VisitStore::newIssueToken();
    const auto issued = store.issue(sampleVisit(), token);
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // A second issue with the same token returns the first number and adds no row.
    const auto again = store.issue(sampleVisit(), token);
    QVERIFY2(again.ok(), qPrintable(again.error.text()));
    QCOMPARE(again.value, issued.value);
    QCOMPARE(visitCount(), 1);
    const auto other = store.issue(sampleVisit());
    // An issue without a token still gets the next number, N+1.
    QCOMPARE(other.value, issued.value + 1);
}

// SQLite only: the desk waits 50 ms for the lock, while m_db's connection holds the write lock
// through begin immediate.
void DbFaultsTest::busyFileGivesAPlainMessage()
{
    if (TestDatabase::usingPostgres())
        QSKIP("PostgreSQL waits for its locks");
    QSqlDatabase desk = openDesk();
    QVERIFY(desk.isOpen());
    QSqlQuery quick(desk);
    QVERIFY(quick.exec(QStringLiteral("pragma busy_timeout = 50")));
    QSqlQuery other(m_db->db());
    QVERIFY(other.exec(QStringLiteral("begin immediate")));
    const auto issued = VisitStore(desk).issue(sampleVisit());
    // The rollback runs before the checks, so the lock is released whatever they find, and
    // visitCount reads through the same connection that held it.
    other.exec(QStringLiteral("rollback"));
    QVERIFY(!issued.ok());
    QCOMPARE(issued.error.text(), QStringLiteral("Another desk is using the database; try again."));
    // The failed issue left no row behind.
    QCOMPARE(visitCount(), 0);
}

void DbFaultsTest::removedFileIsNamed()
{
    if (TestDatabase::usingPostgres())
        QSKIP("concerns a SQLite file");
    QSqlDatabase desk = openDesk();
    QVERIFY(desk.isOpen());
    // The database file and its -wal and -shm companions are removed while the desk is open. The
    // return values are ignored because the companions may not exist.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_db->location() + suffix);
    const auto issued = VisitStore(desk).issue(sampleVisit());
    QVERIFY(!issued.ok());
    // The message has to say that the file was removed or moved, not only that the issue failed.
    QVERIFY2(issued.error.text().contains(QLatin1String("was removed or moved")),
             qPrintable(issued.error.text()));
}

// Runs the tests with a QCoreApplication, with no GUI. The .moc include supplies the meta-object
// code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(DbFaultsTest)
#include "tst_dbfaults.moc"
