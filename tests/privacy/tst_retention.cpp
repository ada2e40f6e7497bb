// Retention without a screen: the shared setting and its audit entries, and old visits made
// anonymous in batches, keeping what the reports count.
#include "audit/AuditTrail.h"
#include "data/Values.h"
#include "privacy/Retention.h"
#include "support/TestDesk.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The fixed date every anonymiseOlderThan call and visit date is measured from, so the results do
// not depend on the day the test runs.
const QDate kToday(2026, 3, 2);
// The text anonymising writes over the personal columns; the expected rows are built from this
// constant rather than from a literal.
const QString kMark = VisitAnonymiser::kMark;

// Each test builds its own RetentionDesk, so visits, report rows, settings and audit entries never
// carry over from one test to the next.
struct RetentionDesk
{
    TestDesk desk;

    // When reading the trail fails, an empty list comes back, so the size and content checks that
    // follow fail instead of reading a failed result.
    QList<AuditEntry> entries() const
    {
        const auto all = AuditTrail(desk.ctx.db).entries();
        return all.ok() ? all.value : QList<AuditEntry>();
    }
    // A visit stored under its number, as the desk stores one, timed out and with an item.
    bool addVisit(qint64 number, const QDate &day, const QString &first) const
    {
        // Returns true only when both inserts succeed; because of the short-circuit, no itemdetail
        // row is written when the visit insert fails. The visit day is used for both meeting_date
        // and exitdate, and the one itemdetail row per visit is what the count of 4 checks after
        // anonymising.
        return desk.database.exec(
                   QStringLiteral(
                       "insert into visitor_information (gatepass_num, first_name, middle_name, "
                       "last_name, address, vist_company, contact_no, emp_id, purpose, "
                       "meeting_date, timein, timeout, item1, itemquantity, exitdate) values "
                       "(?, ?, 'K', 'Menon', '12 Lake Road', 'Sunrise', '0484234', 'E1', "
                       "'Official ', ?, '09:30:00', '11:00:00', 'Laptop', 1, ?)"),
                   {number, first, sqlDate(day), sqlDate(day)})
            && desk.database.exec(QStringLiteral("insert into itemdetail (gatepass_no, item1, "
                                                 "item1SrNo, totNoItem) values (?, 'Laptop', "
                                                 "'L-1', 1)"),
                                  {number});
    }
    // Each visit's number and the columns anonymising may touch, as texts.
    QList<QStringList> visits() const
    {
        // Ordering by gatepass_num keeps the rows in the same order as the expected lists that the
        // tests build.
        return desk.database.rows(QStringLiteral(
            "select gatepass_num, first_name, middle_name, last_name, address, vist_company, "
            "contact_no from visitor_information order by gatepass_num"));
    }
    // What stays: date, times, host, purpose, items.
    QList<QStringList> keptColumns() const
    {
        return desk.database.rows(QStringLiteral(
            "select gatepass_num, meeting_date, timein, timeout, emp_id, purpose, item1, "
            "itemquantity, exitdate from visitor_information order by gatepass_num"));
    }
};

// The row visits() should return for an anonymised visit, in its column order: first name, last
// name, address and company become kMark, while middle name and contact number come back empty.
QStringList anonymous(qint64 number)
{
    return {QString::number(number), kMark, QString(), kMark, kMark, kMark, QString()};
}

// The row visits() should return for a visit left alone: exactly the values addVisit stores apart
// from the given first name.
QStringList kept(qint64 number, const QString &first)
{
    return {QString::number(number),
            first,
            QStringLiteral("K"),
            QStringLiteral("Menon"),
            QStringLiteral("12 Lake Road"),
            QStringLiteral("Sunrise"),
            QStringLiteral("0484234")};
}

} // namespace

class RetentionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settingIsOffUntilSetAndEachChangeIsRecorded();
    void oldVisitsKeepOnlyWhatTheReportsCount();
    void batchesCoverEveryNumberAndRecordOneEntry();
    void nothingOldEnoughRecordsNothing();
};

void RetentionTest::settingIsOffUntilSetAndEachChangeIsRecorded()
{
    RetentionDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // The setting is made under kAdministrator, which is the user each of its audit entries
    // carries.
    RetentionSetting setting(d.desk.ctx.db, kAdministrator);
    // With no row stored, days() gives no value, which the audit details write as "off".
    QCOMPARE(setting.days().value, std::nullopt);
    QVERIFY(setting.setDays(365).ok());
    QCOMPARE(setting.days().value, std::optional<int>(365));
    // Every desk reads the same setting.
    QCOMPARE(d.desk.database
                 .scalar(QStringLiteral("select value from kest_site_setting where name = ?"),
                         {QStringLiteral("retention_days")})
                 .toString(),
             QStringLiteral("365"));
    QVERIFY(setting.setDays(30).ok());
    // Turning the setting off removes its row rather than storing an empty value, as the count of
    // zero below shows.
    QVERIFY(setting.setDays(std::nullopt).ok());
    QCOMPARE(setting.days().value, std::nullopt);
    QCOMPARE(
        d.desk.database.scalar(QStringLiteral("select count(*) from kest_site_setting")).toInt(),
        0);

    QList<QStringList> recorded;
    // Three changes give three entries in order, each detail written as "old -> new", with "off"
    // standing for no value.
    for (const AuditEntry &entry : d.entries())
        recorded << QStringList{entry.user, entry.action, entry.subject, entry.details};
    const QList<QStringList> expected = {
        {kAdministrator, auditActionName(AuditAction::SettingsChanged), QStringLiteral("retention"),
         QStringLiteral("off -> 365")},
        {kAdministrator, auditActionName(AuditAction::SettingsChanged), QStringLiteral("retention"),
         QStringLiteral("365 -> 30")},
        {kAdministrator, auditActionName(AuditAction::SettingsChanged), QStringLiteral("retention"),
         QStringLiteral("30 -> off")}};
    QCOMPARE(recorded, expected);
}

void RetentionTest::oldVisitsKeepOnlyWhatTheReportsCount()
{
    RetentionDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // 30 days before 2 March is 31 January: visits before it go, that day's and later stay.
    QVERIFY(d.addVisit(1, QDate(2025, 6, 1), QStringLiteral("Priya")));
    // Visit 2 (30 January) falls one day before the cutoff and is anonymised; visit 3, on the
    // cutoff day itself, is kept, so the bound is strict.
    QVERIFY(d.addVisit(2, QDate(2026, 1, 30), QStringLiteral("Arjun")));
    QVERIFY(d.addVisit(3, QDate(2026, 1, 31), QStringLiteral("Meera")));
    QVERIFY(d.addVisit(4, kToday, QStringLiteral("Ravi")));
    // The report tables still hold the last report's copy of visits 1 and 4.
    QVERIFY(d.desk.database.exec(QStringLiteral(
        "insert into temp (visitor_first_name, visitor_middle_name, visitor_last_name, company, "
        "meeting_date) values ('Priya', 'K', 'Menon', 'Sunrise', '2025-06-01'), "
        "('Ravi', 'K', 'Menon', 'Sunrise', '2026-03-02')")));
    // The host's name, emp_first, is stored beside the visitor's names, so the test can show that
    // only the visitor's side is changed.
    QVERIFY(d.desk.database.exec(QStringLiteral(
        "insert into temp2 (pass_no, vist_first, vist_middle, vist_last, company, emp_first, "
        "meeting_date) values (1, 'Priya', 'K', 'Menon', 'Sunrise', 'Ravi', '2025-06-01')")));
    // A snapshot taken before the run, so the comparison afterwards proves that none of the
    // counted columns changed.
    const QList<QStringList> keptBefore = d.keptColumns();

    const auto done = VisitAnonymiser(d.desk.ctx.db, kAdministrator).anonymiseOlderThan(30, kToday);
    QVERIFY2(done.ok(), qPrintable(done.error.text()));
    // The value is the number of visits changed: visits 1 and 2 here.
    QCOMPARE(done.value, qint64(2));

    const QList<QStringList> expected = {anonymous(1), anonymous(2),
                                         kept(3, QStringLiteral("Meera")),
                                         kept(4, QStringLiteral("Ravi"))};
    QCOMPARE(d.visits(), expected);
    QCOMPARE(d.keptColumns(), keptBefore);
    // Item rows are neither deleted nor detached: all four remain.
    QCOMPARE(d.desk.database.scalar(QStringLiteral("select count(*) from itemdetail")).toInt(), 4);
    // Priya's report row, dated before the cutoff, gets the same marks and empty middle name as
    // her visit, while Ravi's row, dated today, is untouched.
    QCOMPARE(d.desk.database.rows(QStringLiteral(
                 "select visitor_first_name, visitor_middle_name, visitor_last_name, company "
                 "from temp order by meeting_date")),
             (QList<QStringList>{{kMark, QString(), kMark, kMark},
                                 {QStringLiteral("Ravi"), QStringLiteral("K"),
                                  QStringLiteral("Menon"), QStringLiteral("Sunrise")}}));
    // In temp2 the visitor's names and company are marked, but emp_first still holds the host's
    // name.
    QCOMPARE(d.desk.database.rows(QStringLiteral(
                 "select vist_first, vist_middle, vist_last, company, emp_first from temp2")),
             (QList<QStringList>{{kMark, QString(), kMark, kMark, QStringLiteral("Ravi")}}));

    const QList<AuditEntry> entries = d.entries();
    // The whole run leaves one audit entry, and its details give both the count and the cutoff
    // date.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).action, auditActionName(AuditAction::Anonymised));
    QCOMPARE(entries.at(0).user, kAdministrator);
    QCOMPARE(entries.at(0).details, QStringLiteral("2 visits before 2026-01-31"));

    // Run again: nothing left to change, nothing recorded.
    QCOMPARE(VisitAnonymiser(d.desk.ctx.db, kAdministrator).anonymiseOlderThan(30, kToday).value,
             qint64(0));
    // The second run changed nothing, so the trail still holds only the first run's entry.
    QCOMPARE(d.entries().size(), 1);
}

void RetentionTest::batchesCoverEveryNumberAndRecordOneEntry()
{
    RetentionDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // The numbers below are built from this constant, so the test keeps crossing batch edges if
    // the constant changes; with a batch of 100 the old visits would be 3, 102, 103, 202 and 507,
    // and the recent one 104.
    const qint64 batch = VisitAnonymiser::kBatchNumbers;
    // Old visits on both sides of each batch's edge, a recent one among them, and a gap
    // wider than a batch.
    const QList<qint64> old = {3, batch + 2, batch + 3, 2 * batch + 2, 5 * batch + 7};
    for (const qint64 number : old)
        QVERIFY(d.addVisit(number, QDate(2025, 1, 1), QStringLiteral("Priya")));
    // This recent visit sits between old ones in the same range of numbers, so a batch has to skip
    // it by date and not by number.
    QVERIFY(d.addVisit(batch + 4, kToday, QStringLiteral("Ravi")));

    const auto done = VisitAnonymiser(d.desk.ctx.db, kAdministrator).anonymiseOlderThan(30, kToday);
    QVERIFY2(done.ok(), qPrintable(done.error.text()));
    QCOMPARE(done.value, qint64(old.size()));
    for (const QStringList &row : d.visits()) {
        // Every stored row except the recent one must read as anonymised under its own number.
        if (row.constFirst() == QString::number(batch + 4))
            QCOMPARE(row, kept(batch + 4, QStringLiteral("Ravi")));
        else
            QCOMPARE(row, anonymous(row.constFirst().toLongLong()));
    }
    const QList<AuditEntry> entries = d.entries();
    QCOMPARE(entries.size(), 1);
    // However many batches the run takes, it is recorded as one entry with the total count.
    QCOMPARE(entries.at(0).details, QStringLiteral("%1 visits before 2026-01-31").arg(old.size()));
    // The audit trail's own check still passes after the run's entry is added.
    QVERIFY(AuditTrail(d.desk.ctx.db).verify().value.intact());
}

void RetentionTest::nothingOldEnoughRecordsNothing()
{
    RetentionDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // Ten days old, which is inside the 30-day window, so nothing qualifies.
    QVERIFY(d.addVisit(1, kToday.addDays(-10), QStringLiteral("Priya")));
    QCOMPARE(VisitAnonymiser(d.desk.ctx.db, kAdministrator).anonymiseOlderThan(30, kToday).value,
             qint64(0));
    QCOMPARE(d.visits(), (QList<QStringList>{kept(1, QStringLiteral("Priya"))}));
    // A run that changes nothing adds no audit entry.
    QCOMPARE(d.entries().size(), 0);
}

// Runs the test class without starting a GUI application.
QTEST_GUILESS_MAIN(RetentionTest)
#include "tst_retention.moc"
