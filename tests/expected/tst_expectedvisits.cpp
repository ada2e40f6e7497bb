// Visits announced ahead, without a screen: the checks of an announcement, the visits stored,
// changed and cancelled with their audit entries, a day's no-shows, arrival inside the pass's
// own transaction, and the table added to a database of the version before.
#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "expected/ExpectedVisitStore.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Drives ExpectedVisitStore through announcing, listing, changing, cancelling, marking no-shows
// and recording arrivals, checking both the rows in kest_expected_visit and the audit entries each
// step writes. Each test builds an ExpectedDesk, seeds host E001, and starts from visitOn, a
// complete visit that passes every check. A refused announcement comes back as a refusal inside
// the result, not as a failure, and it stores and records nothing; a list is stored whole or not
// at all. Arrival is written through a query on the caller's transaction, so it rolls back
// together with the pass. The two upgrade tests rebuild an older schema by hand and reopen it.
Q_DECLARE_METATYPE(kest::ExpectedVisit)
Q_DECLARE_METATYPE(std::optional<kest::ExpectedCheck>)

namespace {

// A fixed day passed to every call, so the day checks never depend on the clock.
const QDate kToday(2026, 3, 2);
// User name of the store; the audit entries and the default announcedBy both carry it.
const QString kDesk = QStringLiteral("DESK1");

// Returns a visit that passes every check for the given day, so each test changes one field at a
// time from a known good start.
ExpectedVisit visitOn(const QDate &day, const QString &first = QStringLiteral("Priya"),
                      const QString &last = QStringLiteral("Menon"))
{
    ExpectedVisit visit;
    visit.firstName = first;
    visit.lastName = last;
    visit.company = QStringLiteral("Acme Ltd");
    visit.telephone = QStringLiteral("0441234567");
    visit.email = QStringLiteral("priya@acme.example");
    visit.employeeId = QStringLiteral("E001");
    visit.purpose = QStringLiteral("Official");
    visit.date = day;
    return visit;
}

// desk is declared before store, whose initializer reads desk.ctx.db.
struct ExpectedDesk
{
    TestDesk desk;
    ExpectedVisitStore store{desk.ctx.db, kDesk};

    bool seed()
    {
        SeedData seed(desk.database);
        seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"))
            .employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                      QStringLiteral("Rao"), QStringLiteral("FIN"));
        return desk.database.ok() && seed.ok();
    }
    // Returns an empty list when the trail cannot be read, so a failed read shows up as a count
    // mismatch rather than a crash.
    QList<AuditEntry> entries() const
    {
        const auto all = AuditTrail(desk.ctx.db).entries();
        return all.ok() ? all.value : QList<AuditEntry>();
    }
    // One row per visit, as id, state text and pass number, ordered by id; a null pass number
    // reads back as "<null>".
    QList<QStringList> stored() const
    {
        return desk.database.rows(QStringLiteral(
            "select visit_id, state, gatepass_num from kest_expected_visit order by visit_id"));
    }
};

} // namespace

class ExpectedVisitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
    void visitsAreAnnouncedChangedAndCancelledWithTheirEntries();
    void everyFieldIsStoredAsGiven();
    void aRefusedVisitInAListStoresNone();
    void dayOverMakesNoShows();
    void arrivalIsRecordedOnceInThePassTransaction();
    void invitationCodesAreRandomAndReadable();
    void upgradeFromTheVersionBeforeAddsTheTable();
    void upgradeAddsTheAddressAndKeepsTheVisits();
};

// Each row holds a visit and the check it must fail, or none for a visit that must be accepted.
void ExpectedVisitsTest::checks_data()
{
    QTest::addColumn<ExpectedVisit>("visit");
    QTest::addColumn<std::optional<ExpectedCheck>>("failed");

    using C = ExpectedCheck;
    // Starts from a visit for tomorrow, so only the changed field can cause a refusal.
    const auto with = [](auto change) {
        ExpectedVisit visit = visitOn(kToday.addDays(1));
        change(visit);
        return visit;
    };
    const std::optional<C> none;
    QTest::newRow("complete") << with([](ExpectedVisit &) {}) << none;
    QTest::newRow("today") << with([](ExpectedVisit &v) { v.date = kToday; }) << none;
    QTest::newRow("only what is needed") << with([](ExpectedVisit &v) {
        v.company.clear();
        v.telephone.clear();
        v.email.clear();
    }) << none;
    QTest::newRow("host id in other case")
        << with([](ExpectedVisit &v) { v.employeeId = QStringLiteral("e001"); }) << none;
    QTest::newRow("a time window") << with([](ExpectedVisit &v) {
        v.from = QTime(9, 30);
        v.until = QTime(11, 0);
    }) << none;

    // Spaces alone count as no first name.
    QTest::newRow("no first name")
        << with([](ExpectedVisit &v) { v.firstName = QStringLiteral("  "); })
        << std::optional<C>(C::FirstName);
    QTest::newRow("first name a number")
        << with([](ExpectedVisit &v) { v.firstName = QStringLiteral("42"); })
        << std::optional<C>(C::FirstName);
    // Twenty-six letters, one more than the 25 named in the file reader's message, is refused.
    QTest::newRow("last name too long")
        << with([](ExpectedVisit &v) { v.lastName = QString(26, QLatin1Char('a')); })
        << std::optional<C>(C::LastName);
    QTest::newRow("middle name a number")
        << with([](ExpectedVisit &v) { v.middleName = QStringLiteral("12"); })
        << std::optional<C>(C::MiddleName);
    QTest::newRow("company a number")
        << with([](ExpectedVisit &v) { v.company = QStringLiteral("123"); })
        << std::optional<C>(C::Company);
    // A telephone number is refused when it has a plus sign or reaches 16 digits.
    QTest::newRow("telephone with a sign")
        << with([](ExpectedVisit &v) { v.telephone = QStringLiteral("+4412345"); })
        << std::optional<C>(C::Telephone);
    QTest::newRow("telephone too long")
        << with([](ExpectedVisit &v) { v.telephone = QString(16, QLatin1Char('1')); })
        << std::optional<C>(C::Telephone);
    QTest::newRow("mail address without a dot")
        << with([](ExpectedVisit &v) { v.email = QStringLiteral("priya@acme"); })
        << std::optional<C>(C::Email);
    QTest::newRow("no host") << with([](ExpectedVisit &v) { v.employeeId.clear(); })
                             << std::optional<C>(C::Host);
    QTest::newRow("host not an employee")
        << with([](ExpectedVisit &v) { v.employeeId = QStringLiteral("E999"); })
        << std::optional<C>(C::Host);
    QTest::newRow("purpose not offered")
        << with([](ExpectedVisit &v) { v.purpose = QStringLiteral("Sales"); })
        << std::optional<C>(C::Purpose);
    QTest::newRow("no day") << with([](ExpectedVisit &v) { v.date = QDate(); })
                            << std::optional<C>(C::Date);
    QTest::newRow("yesterday") << with([](ExpectedVisit &v) { v.date = kToday.addDays(-1); })
                               << std::optional<C>(C::Date);
    // A window needs both ends, with the end strictly after the start, so equal times are refused
    // too.
    QTest::newRow("start of the window only")
        << with([](ExpectedVisit &v) { v.from = QTime(9, 0); }) << std::optional<C>(C::TimeWindow);
    QTest::newRow("window ending at its start") << with([](ExpectedVisit &v) {
        v.from = QTime(9, 0);
        v.until = QTime(9, 0);
    }) << std::optional<C>(C::TimeWindow);
    QTest::newRow("an address") << with([](ExpectedVisit &v) {
        v.address = QStringLiteral("4/12 Harbour Road, Kochi");
    }) << none;
    // Sixty-one characters is refused, as is an address made only of digits.
    QTest::newRow("address longer than a pass takes")
        << with([](ExpectedVisit &v) { v.address = QString(61, QLatin1Char('a')); })
        << std::optional<C>(C::Address);
    QTest::newRow("address a number")
        << with([](ExpectedVisit &v) { v.address = QStringLiteral("4012"); })
        << std::optional<C>(C::Address);
    // A note over 500 characters fails with TooLong rather than with a check of its own field.
    QTest::newRow("note too long")
        << with([](ExpectedVisit &v) { v.note = QString(501, QLatin1Char('n')); })
        << std::optional<C>(C::TooLong);
}

// failed() means only a database error. The refusal is compared separately, and each accepted
// visit must leave exactly one row and one audit entry.
void ExpectedVisitsTest::checks()
{
    QFETCH(ExpectedVisit, visit);
    QFETCH(std::optional<ExpectedCheck>, failed);

    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    const auto announced = d.store.announce(visit, kToday);
    QVERIFY2(!announced.failed(), qPrintable(announced.error.text()));
    QCOMPARE(announced.refusal, failed);
    // A refused visit stores nothing and records nothing.
    QCOMPARE(d.stored().size(), failed ? 0 : 1);
    QCOMPARE(d.entries().size(), failed ? 0 : 1);
}

void ExpectedVisitsTest::visitsAreAnnouncedChangedAndCancelledWithTheirEntries()
{
    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    ExpectedVisit later = visitOn(kToday.addDays(3), QStringLiteral("Ana"), QStringLiteral("Ruiz"));
    later.from = QTime(14, 0);
    later.until = QTime(15, 30);
    // Ids are handed out in order of announcement: 1 for this visit, 2 for the next.
    const auto first = d.store.announce(later, kToday);
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    const auto second = d.store.announce(visitOn(kToday), kToday);
    QVERIFY(second.ok());
    QCOMPARE(first.value, qint64(1));
    QCOMPARE(second.value, qint64(2));

    // By day: today's visit first.
    auto listed = d.store.visitsBetween(kToday, kToday.addDays(7));
    QVERIFY(listed.ok());
    QCOMPARE(listed.value.size(), 2);
    QCOMPARE(listed.value.at(0).id, qint64(2));
    QCOMPARE(listed.value.at(1).id, qint64(1));
    // expectedOn lists only the visits on that day that are still expected.
    QCOMPARE(d.store.expectedOn(kToday).value.size(), 1);

    ExpectedVisit changed = listed.value.at(1);
    changed.note = QStringLiteral("Brings a laptop");
    changed.company = QStringLiteral("Ruiz & Co");
    changed.date = kToday.addDays(4);
    changed.from = QTime();
    changed.until = QTime();
    // Moves the day from March 5 to March 6 and drops the window. change returns true when a row
    // was changed, and the stored visit then equals the edited one.
    const auto done = d.store.change(changed, kToday);
    QVERIFY2(done.ok(), qPrintable(done.error.text()));
    QVERIFY(done.value);
    QCOMPARE(d.store.visit(1).value, std::optional<ExpectedVisit>(changed));

    // Cancelling keeps the row with state Cancelled, which takes it out of expectedOn.
    const auto cancelled = d.store.cancel(2);
    QVERIFY(cancelled.ok());
    QVERIFY(cancelled.value);
    QCOMPARE(d.store.visit(2).value->state, ExpectedState::Cancelled);
    QVERIFY(d.store.expectedOn(kToday).value.isEmpty());
    // A cancelled visit is neither changed nor cancelled again; nor is one that is not there.
    ExpectedVisit again = visitOn(kToday);
    again.id = 2;
    QCOMPARE(d.store.change(again, kToday).value, false);
    QCOMPARE(d.store.cancel(2).value, false);
    QCOMPARE(d.store.cancel(9).value, false);
    QCOMPARE(d.store.visit(2).value->firstName, QStringLiteral("Priya"));

    const QList<AuditEntry> entries = d.entries();
    // Entries in the order written. An announcement records the day, the window or "any time", and
    // the source. A change lists the changed fields by name and shows day and time as before ->
    // after. A cancellation repeats the announcement's details.
    const QList<QStringList> expected = {
        {auditActionName(AuditAction::ExpectedVisitAnnounced), QStringLiteral("1"),
         QStringLiteral("day 2026-03-05, 14:00-15:30, from desk")},
        {auditActionName(AuditAction::ExpectedVisitAnnounced), QStringLiteral("2"),
         QStringLiteral("day 2026-03-02, any time, from desk")},
        {auditActionName(AuditAction::ExpectedVisitChanged), QStringLiteral("1"),
         QStringLiteral("changed: company, note; day 2026-03-05 -> 2026-03-06; "
                        "time 14:00-15:30 -> any time")},
        {auditActionName(AuditAction::ExpectedVisitCancelled), QStringLiteral("2"),
         QStringLiteral("day 2026-03-02, any time, from desk")}};
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).user, kDesk);
        QCOMPARE((QStringList{entries.at(i).action, entries.at(i).subject, entries.at(i).details}),
                 expected.at(i));
    }
    // verify() checks that the whole trail is unbroken after the four writes.
    QVERIFY(AuditTrail(d.desk.ctx.db).verify().value.intact());
}

void ExpectedVisitsTest::everyFieldIsStoredAsGiven()
{
    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    // Spaces around the first name are trimmed, while apostrophes, quotes and semicolons in the
    // other fields come back unchanged.
    ExpectedVisit visit =
        visitOn(kToday.addDays(1), QStringLiteral(" O'Brien "), QStringLiteral("D'Souza"));
    visit.middleName = QStringLiteral("Mary Ann");
    visit.items = QStringLiteral("Laptop SN-1; projector");
    visit.announcedBy = QStringLiteral("anil.rao@example.com");
    visit.source = ExpectedSource::File;
    visit.from = QTime(8, 15);
    visit.until = QTime(9, 45);
    visit.note = QStringLiteral("Parking \"B\"");
    visit.address = QStringLiteral("4/12 Harbour Road, Kochi");
    visit.calendarUid = QStringLiteral("040000008200E00074C5B7101A82E008@example.com");
    visit.calendarSequence = 3;
    const auto id = d.store.announce(visit, kToday);
    QVERIFY2(id.ok(), qPrintable(id.error.text()));

    const auto read = d.store.visit(id.value);
    QVERIFY(read.ok() && read.value);
    ExpectedVisit expected = visit;
    expected.id = id.value;
    expected.firstName = QStringLiteral("O'Brien");
    // The store sets announcedOn to the day given and generates a ten-character invitation code,
    // so the expected visit copies that code back from the read.
    expected.announcedOn = kToday;
    expected.invitationCode = read.value->invitationCode;
    QCOMPARE(*read.value, expected);
    QCOMPARE(read.value->invitationCode.size(), 10);

    // Typed at the desk without a name of its own: announced by the desk's user.
    const auto plain = d.store.announce(visitOn(kToday), kToday);
    QVERIFY(plain.ok());
    QCOMPARE(d.store.visit(plain.value).value->announcedBy, kDesk);
    QVERIFY(d.store.visit(plain.value).value->calendarUid.isEmpty());
}

void ExpectedVisitsTest::aRefusedVisitInAListStoresNone()
{
    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    ExpectedVisit wrong = visitOn(kToday);
    wrong.employeeId = QStringLiteral("E404");
    // Receives the zero-based index of the refused visit: 2, the third.
    qsizetype refusedAt = -1;
    const auto refused = d.store.announceAll(
        {visitOn(kToday), visitOn(kToday), wrong, visitOn(kToday)}, kToday, &refusedAt);
    // The two visits before the refused one are not stored either.
    QCOMPARE(refused.refusal, std::optional<ExpectedCheck>(ExpectedCheck::Host));
    QCOMPARE(refusedAt, qsizetype(2));
    QVERIFY(d.stored().isEmpty());

    // A failure in the database half-way leaves nothing either: a control character in the
    // third visit's note is refused by the database layer after two were written.
    ExpectedVisit broken = visitOn(kToday);
    broken.note = QStringLiteral("bad\x01note");
    const auto failed = d.store.announceAll({visitOn(kToday), visitOn(kToday), broken}, kToday);
    // This is a failure, not a refusal, and no audit entry survives, so rows and entries roll back
    // together.
    QVERIFY(failed.failed());
    QVERIFY(d.stored().isEmpty());
    QVERIFY(d.entries().isEmpty());

    // Ids start again at 1, so the earlier attempts left no rows behind.
    const auto stored = d.store.announceAll({visitOn(kToday), visitOn(kToday.addDays(1))}, kToday);
    QVERIFY2(stored.ok(), qPrintable(stored.error.text()));
    QCOMPARE(stored.value, (QList<qint64>{1, 2}));
    QCOMPARE(d.entries().size(), 2);
}

void ExpectedVisitsTest::dayOverMakesNoShows()
{
    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    // Five visits for days -1, -1, -1, 0 and +1 get ids 1 to 5. Of yesterday's, visit 2 is
    // cancelled and visit 3 arrives with pass 17, which leaves only visit 1 to be missed.
    const QDate yesterday = kToday.addDays(-1);
    // Announced two days ago, for yesterday and the days after.
    for (const QDate &day : {yesterday, yesterday, yesterday, kToday, kToday.addDays(1)})
        QVERIFY(d.store.announce(visitOn(day), kToday.addDays(-2)).ok());
    QVERIFY(d.store.cancel(2).ok());
    {
        // recordArrival runs on a query inside an open transaction, and the commit makes the
        // arrival stick.
        Transaction tx(d.desk.ctx.db);
        QVERIFY(tx.begin());
        QSqlQuery query(d.desk.ctx.db);
        QVERIFY(ExpectedVisitStore::recordArrival(query, 3, 17).value);
        QVERIFY(tx.commit());
    }

    // markNoShows turns visits still expected on days before the given one into no-shows and
    // returns how many it changed. Cancelled and arrived visits, and those for today or later,
    // stay as they are.
    const auto missed = d.store.markNoShows(kToday);
    QVERIFY2(missed.ok(), qPrintable(missed.error.text()));
    QCOMPARE(missed.value, 1);
    QCOMPARE(d.stored(),
             (QList<QStringList>{
                 {QStringLiteral("1"), QStringLiteral("no-show"), QStringLiteral("<null>")},
                 {QStringLiteral("2"), QStringLiteral("cancelled"), QStringLiteral("<null>")},
                 {QStringLiteral("3"), QStringLiteral("arrived"), QStringLiteral("17")},
                 {QStringLiteral("4"), QStringLiteral("expected"), QStringLiteral("<null>")},
                 {QStringLiteral("5"), QStringLiteral("expected"), QStringLiteral("<null>")}}));
    // Once more the same day: nothing left to mark, nothing recorded.
    const qsizetype entries = d.entries().size();
    QCOMPARE(d.store.markNoShows(kToday).value, 0);
    QCOMPARE(d.entries().size(), entries);
    // The entry written by the first run stays the last one; its details give the count and the
    // cutoff day.
    const AuditEntry last = d.entries().constLast();
    QCOMPARE(last.action, auditActionName(AuditAction::ExpectedVisitsMissed));
    QCOMPARE(last.details, QStringLiteral("1 visits expected before 2026-03-02"));
    // A no-show is no longer offered, nor changed.
    ExpectedVisit late = visitOn(kToday);
    late.id = 1;
    QCOMPARE(d.store.change(late, kToday).value, false);
}

// recordArrival returns true only for the call that moves the visit from expected to arrived.
void ExpectedVisitsTest::arrivalIsRecordedOnceInThePassTransaction()
{
    ExpectedDesk d;
    QVERIFY2(d.seed(), qPrintable(d.desk.database.error()));
    QVERIFY(d.store.announce(visitOn(kToday), kToday).ok());
    {
        // Rolled back with the pass: still expected.
        Transaction tx(d.desk.ctx.db);
        QVERIFY(tx.begin());
        QSqlQuery query(d.desk.ctx.db);
        QVERIFY(ExpectedVisitStore::recordArrival(query, 1, 5).value);
    }
    // Leaving the scope without a commit rolled the arrival back.
    QCOMPARE(d.store.visit(1).value->state, ExpectedState::Expected);
    // Two committed transactions in turn: pass 6 takes the visit, and pass 7 finds it already
    // arrived and gets false, while ok() still holds.
    for (const qint64 pass : {qint64(6), qint64(7)}) {
        Transaction tx(d.desk.ctx.db);
        QVERIFY(tx.begin());
        QSqlQuery query(d.desk.ctx.db);
        const auto arrived = ExpectedVisitStore::recordArrival(query, 1, pass);
        QVERIFY(arrived.ok());
        // Another desk pressing Gate Pass for the same visit finds it taken.
        QCOMPARE(arrived.value, pass == 6);
        QVERIFY(tx.commit());
    }
    const auto visit = d.store.visit(1);
    QCOMPARE(visit.value->state, ExpectedState::Arrived);
    // The pass number kept is that of the first pass.
    QCOMPARE(visit.value->gatePassNumber, qint64(6));
    // An arrived visit can no longer be cancelled.
    QVERIFY(!d.store.cancel(1).value);
}

void ExpectedVisitsTest::invitationCodesAreRandomAndReadable()
{
    // Ten characters drawn from the digits and the upper-case letters except I, L, O and U; the
    // 2000 codes must also all differ.
    static const QRegularExpression readable(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{10}$"));
    QSet<QString> codes;
    for (int i = 0; i < 2000; ++i) {
        const QString code = newInvitationCode();
        QVERIFY2(readable.match(code).hasMatch(), qPrintable(code));
        codes.insert(code);
    }
    QCOMPARE(codes.size(), 2000);
}

void ExpectedVisitsTest::upgradeFromTheVersionBeforeAddsTheTable()
{
    // Makes a current database look like version 7 by dropping the visit table and setting the
    // stored version back.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    KEST_VERIFY_SQL(database, QStringLiteral("drop table kest_expected_visit"));
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = 7"));
    QVERIFY(SeedData(database)
                .employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                          QStringLiteral("Rao"), QStringLiteral("FIN"))
                .ok());
    // A connection name of its own. Its connection is destroyed at the end of the block, before
    // removeDatabase is called.
    const QString name = QStringLiteral("upgraded");
    {
        // Opening runs the upgrade: the stored version must reach kCurrentVersion, and the store
        // must work on the table it created.
        const Database::Opened reopened =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(reopened.ok(), qPrintable(reopened.error));
        QCOMPARE(Schema::storedVersion(reopened.db), Schema::kCurrentVersion);
        const ExpectedVisitStore store(reopened.db, kDesk);
        const auto id = store.announce(visitOn(kToday), kToday);
        QVERIFY2(id.ok(), qPrintable(id.error.text()));
        QCOMPARE(store.expectedOn(kToday).value.size(), 1);
    }
    QSqlDatabase::removeDatabase(name);
}

void ExpectedVisitsTest::upgradeAddsTheAddressAndKeepsTheVisits()
{
    // A database of the version before: the table without the address, one visit stored.
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QVERIFY(SeedData(database)
                .employee(QStringLiteral("E001"), QStringLiteral("Anil"), QString(),
                          QStringLiteral("Rao"), QStringLiteral("FIN"))
                .ok());
    KEST_VERIFY_SQL(database, QStringLiteral("drop table kest_expected_visit"));
    const int before = 8; // the version before the address column
    // tableAt gives the table's statements as of version 8, and the first of them has no address
    // column.
    const QStringList older =
        Schema::tableAt(QStringLiteral("kest_expected_visit"), before, database.backend());
    QVERIFY(!older.first().contains(QLatin1String("address")));
    for (const QString &statement : older)
        KEST_VERIFY_SQL(database, statement);
    // A visit stored in the old layout with id 7, using only the columns that version has.
    KEST_VERIFY_SQL(database,
                    QStringLiteral("insert into kest_expected_visit (visit_id, first_name, "
                                   "last_name, emp_id, purpose, expected_on, source, state, "
                                   "invitation_code) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {7, QStringLiteral("Priya"), QStringLiteral("Menon"), QStringLiteral("E001"),
                     QStringLiteral("Official"), sqlDate(kToday), QStringLiteral("file"),
                     QStringLiteral("expected"), QStringLiteral("ABCDEFGHJK")});
    // The stored version is set to 8, so opening applies only the later steps.
    KEST_VERIFY_SQL(database, QStringLiteral("update kest_schema set version = ?"), {before});
    const QString name = QStringLiteral("upgradedAddress");
    {
        const Database::Opened reopened =
            Database::open(DatabaseLocation::parse(database.location()), name);
        QVERIFY2(reopened.ok(), qPrintable(reopened.error));
        QCOMPARE(Schema::storedVersion(reopened.db), Schema::kCurrentVersion);
        const ExpectedVisitStore store(reopened.db, kDesk);
        const auto kept = store.visit(7);
        QVERIFY2(kept.ok() && kept.value, qPrintable(kept.error.text()));
        QCOMPARE(kept.value->firstName, QStringLiteral("Priya"));
        // The kept row reads back with an empty address.
        QVERIFY(kept.value->address.isEmpty());
        ExpectedVisit visit = visitOn(kToday);
        visit.address = QStringLiteral("12 Lake Road");
        const auto id = store.announce(visit, kToday);
        QVERIFY2(id.ok(), qPrintable(id.error.text()));
        // The next id follows the kept row: 8.
        QCOMPARE(id.value, qint64(8));
        QCOMPARE(store.visit(8).value->address, QStringLiteral("12 Lake Road"));
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_GUILESS_MAIN(ExpectedVisitsTest)
#include "tst_expectedvisits.moc"
