// A stored pass after its issue: the first slip and each reprint ("COPY n") kept with their audit
// entries, the void with its reason and who may make it.
#include "VisitorFixtures.h"
#include "audit/AuditTrail.h"
#include "desk/Clock.h"
#include "support/PdfText.h"
#include "visitors/GatePassDocument.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registers the optional refusal type with Qt's meta-type system. This is needed to use it as a
// QTest column and to fetch it with QFETCH.
Q_DECLARE_METATYPE(std::optional<kest::PassRecords::VoidRefusal>)

namespace {

// The Session's first field is true in all three sessions, so only the user differs. Entries
// expected later show kAdministrator's user as CHIEF.
const Session kDesk1{true, QStringLiteral("DESK1")};
const Session kDesk2{true, QStringLiteral("DESK2")};
const Session kChief{true, kAdministrator};

// Pass 1 issued by DESK1 on 2 March 2026 at 09:15 to Priya Menon, to see Ravi Kumar Nair of
// Finance, with a laptop; its slip printed.
struct Passes
{
    // Each test builds its own Passes, so every test starts from a fresh database and a single
    // pass 1.
    TestDatabase database;
    // The clock stays at the issue time until a test moves it with set. Stored print and void
    // times are compared against the times set here.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0))};

    // Each call builds a new PassRecords for the given session, on the same database and clock,
    // with desk "GATE-A". Reprints store that desk, while the first print stores
    // AuditTrail::localDesk().
    PassRecords records(const Session &session) const
    {
        return PassRecords(database.db(), clock, session, QStringLiteral("GATE-A"));
    }
    // Seeds staff, issues the valid visit form as DESK1, records one laptop with serial SN-1 and
    // two empty item rows, then records the slip printed once. The result is false at the first
    // step that fails, so QVERIFY(p.issue()) stops the test before anything else runs.
    bool issue()
    {
        if (!seedStaff(database))
            return false;
        GatePassIssue issue(database.db(), clock, kDesk1);
        const auto issued = issue.issue(validVisitForm());
        if (!issued.ok())
            return false;
        const auto items = issue.recordItems(
            issued.value.slip, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}, {}, {}},
            QStringLiteral("1"));
        return items.ok() && issue.recordPrinted(items.value.slip, 1).ok();
    }
    // "copy/medium/user/desk" of each slip stored for pass 1, in the order stored.
    QStringList prints() const
    {
        // Because rows are ordered by copy_no and then medium, a pdf row comes before the printer
        // row of the same copy.
        QStringList all;
        for (const QStringList &row :
             database.rows(QStringLiteral("select copy_no, medium, user_name from kest_pass_print "
                                          "where gatepass_num = 1 order by copy_no, medium")))
            all << row.join(QLatin1Char('/'));
        return all;
    }
    // "action/subject/details" of the entries after the issue and the first print.
    QStringList laterEntries() const
    {
        // Leaves out the three actions that issue() writes, so an empty list means nothing was
        // audited after the setup.
        QStringList all;
        const auto entries = AuditTrail(database.db()).entries();
        for (const AuditEntry &entry : entries.value) {
            if (entry.action != QLatin1String("pass issued")
                && entry.action != QLatin1String("items recorded")
                && entry.action != QLatin1String("slip printed"))
                all << entry.user + QLatin1Char('/') + entry.action + QLatin1Char('/')
                        + entry.subject + QLatin1Char('/') + entry.details;
        }
        return all;
    }
};

} // namespace

class PassRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstPrintIsCopyZeroStoredWithTheItems();
    void slipOfAStoredPassIsTheFirstSlipAgain();
    void reprintsTakeTheNextCopyWithTheirAuditEntry();
    void reprintedSlipSaysCopyN();
    void reprintNotPrintedStoresNothing();
    void reprintOfAPassNotStoredOrVoidIsRefused();
    void savedAsPdfIsCopyZeroInThatMedium();
    void voidIsStoredWithItsReason_data();
    void voidIsStoredWithItsReason();
    void passesFromBeforeTheTrailAreVoidedOnlyByTheAdministrator();
};

// The first print is copy 0 on the printer, dated and timed by the clock when it was issued. It
// has exactly one "slip printed" entry.
void PassRecordsTest::firstPrintIsCopyZeroStoredWithTheItems()
{
    Passes p;
    QVERIFY(p.issue());
    QCOMPARE(p.prints(), QStringList{QStringLiteral("0/printer/DESK1")});
    QCOMPARE(
        dateFromSql(p.database.scalar(QStringLiteral("select printed_on from kest_pass_print"))),
        QDate(2026, 3, 2));
    QCOMPARE(
        timeFromSql(p.database.scalar(QStringLiteral("select printed_at from kest_pass_print"))),
        QTime(9, 15, 0));
    QCOMPARE(p.database.scalar(QStringLiteral("select desk from kest_pass_print")).toString(),
             AuditTrail::localDesk());
    QCOMPARE(p.database
                 .scalar(QStringLiteral("select count(*) from kest_audit where action = ?"),
                         {QStringLiteral("slip printed")})
                 .toInt(),
             1);
}

void PassRecordsTest::slipOfAStoredPassIsTheFirstSlipAgain()
{
    Passes p;
    QVERIFY(p.issue());
    // Another desk's session can rebuild pass 1's slip. The slip has copy number 0 and no mark.
    const auto slip = p.records(kDesk2).slipOf(1);
    QVERIFY2(slip.ok(), qPrintable(slip.error.text()));
    QVERIFY(slip.value);
    QCOMPARE(slip.value->gatePassNumber, 1);
    QCOMPARE(slip.value->visitorName(), QStringLiteral("Priya  Menon"));
    QCOMPARE(slip.value->company, QStringLiteral("Sunrise Traders"));
    QCOMPARE(slip.value->employeeName(), QStringLiteral("Ravi Kumar Nair"));
    QCOMPARE(slip.value->department, QStringLiteral("Finance"));
    QCOMPARE(slip.value->date, QStringLiteral("03-02-2026"));
    QCOMPARE(slip.value->timeIn, QStringLiteral("09:15:00"));
    QCOMPARE(slip.value->items.value(0), QStringLiteral("Laptop"));
    // The stored slip's code equals a code freshly made for pass 1 with the database's key.
    QCOMPARE(slip.value->passCode, PassCode::ofDatabase(p.database.db()).value.payloadFor(1));
    QCOMPARE(slip.value->copyNumber, 0);

    // A pass number that was never stored gives an ok result with no slip, not an error.
    const auto none = p.records(kDesk2).slipOf(7);
    QVERIFY(none.ok());
    QVERIFY(!none.value);
}

void PassRecordsTest::reprintsTakeTheNextCopyWithTheirAuditEntry()
{
    Passes p;
    QVERIFY(p.issue());
    QList<int> printed;
    // Records the copy number each reprint hands to the printer, and reports success so the
    // reprint is stored.
    const auto print = [&](const GatePassSlip &slip) {
        printed << slip.copyNumber;
        return true;
    };
    // The clock is moved before each reprint so that each row's own time can be checked. Copy 1
    // must show 11:30:05.
    p.clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 30, 5)));
    const auto first = p.records(kDesk2).reprint(1, print);
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    p.clock.set(QDateTime(QDate(2026, 3, 3), QTime(8, 0, 0)));
    const auto second = p.records(kChief).reprint(1, print);
    QVERIFY(second.ok());

    // Copies 1 and 2 follow each other even across two users and two days, so the copy count
    // belongs to the pass.
    QCOMPARE(printed, (QList<int>{1, 2}));
    QCOMPARE(first.value.copyMark(), QStringLiteral("COPY 1"));
    QCOMPARE(second.value.copyMark(), QStringLiteral("COPY 2"));
    QCOMPARE(p.database.rows(
                 QStringLiteral("select copy_no, medium, user_name, desk from kest_pass_print "
                                "where copy_no > 0 order by copy_no")),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("printer"),
                                  QStringLiteral("DESK2"), QStringLiteral("GATE-A")},
                                 {QStringLiteral("2"), QStringLiteral("printer"), kAdministrator,
                                  QStringLiteral("GATE-A")}}));
    QCOMPARE(timeFromSql(p.database.scalar(
                 QStringLiteral("select printed_at from kest_pass_print where copy_no = 1"))),
             QTime(11, 30, 5));
    // Each reprint is audited with its user, the pass number as subject and its "COPY n" mark as
    // details.
    QCOMPARE(p.laterEntries(),
             (QStringList{QStringLiteral("DESK2/slip reprinted/1/COPY 1"),
                          QStringLiteral("CHIEF/slip reprinted/1/COPY 2")}));
    // The audit chain must still verify as intact after the reprint entries are added.
    QVERIFY(AuditTrail(p.database.db()).verify().value.intact());
}

void PassRecordsTest::reprintedSlipSaysCopyN()
{
    Passes p;
    QVERIFY(p.issue());
    const QString pdf = p.database.folder() + QStringLiteral("/copy.pdf");
    const auto printed = p.records(kDesk1).reprint(
        1, [&](const GatePassSlip &slip) { return GatePassDocument(slip).writePdf(pdf); });
    QVERIFY(printed.ok());
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("COPY 1")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("Priya")) && text.contains(QLatin1String("Laptop"))
                 && text.contains(QLatin1String("Ravi Kumar Nair")),
             qPrintable(text));
    // The first slip carries no such mark.
    const QString first = p.database.folder() + QStringLiteral("/first.pdf");
    // Writing the stored copy-0 slip gives a PDF with no "COPY" text at all.
    QVERIFY(GatePassDocument(p.records(kDesk1).slipOf(1).value.value()).writePdf(first));
    QVERIFY(!pdfText(first).contains(QLatin1String("COPY")));
}

void PassRecordsTest::reprintNotPrintedStoresNothing()
{
    Passes p;
    QVERIFY(p.issue());
    // When the print callback reports failure, reprint is refused as NotPrinted and stores no row
    // and no audit entry. The next successful reprint is still copy 1, so the failed attempt used
    // no copy number.
    const auto refused = p.records(kDesk1).reprint(1, [](const GatePassSlip &) { return false; });
    QVERIFY(refused.refused());
    QCOMPARE(*refused.refusal, PassRecords::ReprintRefusal::NotPrinted);
    QCOMPARE(p.prints().size(), 1);
    QCOMPARE(p.laterEntries(), QStringList());
    // The next copy that prints is still copy 1.
    QCOMPARE(
        p.records(kDesk1).reprint(1, [](const GatePassSlip &) { return true; }).value.copyNumber,
        1);
}

void PassRecordsTest::reprintOfAPassNotStoredOrVoidIsRefused()
{
    Passes p;
    QVERIFY(p.issue());
    bool printed = false;
    // The assignment inside the lambda sets printed whenever the callback runs. Because both
    // reprints are refused, it must stay false.
    const auto print = [&](const GatePassSlip &) { return printed = true; };
    QCOMPARE(p.records(kDesk1).reprint(9, print).refusal,
             std::optional(PassRecords::ReprintRefusal::NotStored));
    QVERIFY(p.records(kDesk1).voidPass(1, QStringLiteral("issued twice")).ok());
    // Once pass 1 is void, even the administrator's reprint is refused as Voided.
    QCOMPARE(p.records(kChief).reprint(1, print).refusal,
             std::optional(PassRecords::ReprintRefusal::Voided));
    QVERIFY(!printed);
    QCOMPARE(p.prints().size(), 1);
}

void PassRecordsTest::savedAsPdfIsCopyZeroInThatMedium()
{
    Passes p;
    QVERIFY(p.issue());
    // Saving as PDF adds a second copy-0 row with medium "pdf" instead of taking copy 1. Its audit
    // entry has empty details, hence the trailing slash.
    QVERIFY(p.records(kDesk1).recordSavedAsPdf(1).ok());
    QCOMPARE(p.database.rows(
                 QStringLiteral("select copy_no, medium from kest_pass_print order by medium")),
             (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("pdf")},
                                 {QStringLiteral("0"), QStringLiteral("printer")}}));
    QCOMPARE(p.laterEntries(), QStringList{QStringLiteral("DESK1/slip saved as PDF/1/")});
}

// The issuer may void only on the visit day, and the administrator may void a week later. A reason
// of blanks counts as no reason. A pass that is already void, or number 8 that was never stored,
// is refused even for the administrator.
void PassRecordsTest::voidIsStoredWithItsReason_data()
{
    using Refusal = PassRecords::VoidRefusal;
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("voidedBefore");
    QTest::addColumn<std::optional<Refusal>>("refusal");
    const QDate visitDay(2026, 3, 2);
    const QString reason = QStringLiteral("issued to the wrong visitor");
    QTest::newRow("the issuer, that day") << QStringLiteral("DESK1") << visitDay << qint64(1)
                                          << reason << false << std::optional<Refusal>();
    QTest::newRow("the issuer, a day later")
        << QStringLiteral("DESK1") << visitDay.addDays(1) << qint64(1) << reason << false
        << std::optional(Refusal::NotAllowed);
    QTest::newRow("another user, that day")
        << QStringLiteral("DESK2") << visitDay << qint64(1) << reason << false
        << std::optional(Refusal::NotAllowed);
    QTest::newRow("the administrator, a week later")
        << kAdministrator << visitDay.addDays(7) << qint64(1) << reason << false
        << std::optional<Refusal>();
    QTest::newRow("no reason") << QStringLiteral("DESK1") << visitDay << qint64(1)
                               << QStringLiteral("   ") << false
                               << std::optional(Refusal::NoReason);
    QTest::newRow("void already") << kAdministrator << visitDay << qint64(1) << reason << true
                                  << std::optional(Refusal::AlreadyVoid);
    QTest::newRow("not stored") << kAdministrator << visitDay << qint64(8) << reason << false
                                << std::optional(Refusal::NotStored);
}

void PassRecordsTest::voidIsStoredWithItsReason()
{
    QFETCH(QString, user);
    QFETCH(QDate, day);
    QFETCH(qint64, number);
    QFETCH(QString, reason);
    QFETCH(bool, voidedBefore);
    QFETCH(std::optional<PassRecords::VoidRefusal>, refusal);
    Passes p;
    QVERIFY(p.issue());
    // For the "void already" row, the administrator voids pass 1 first, so the row's attempt is
    // the second void.
    if (voidedBefore)
        QVERIFY(p.records(kChief).voidPass(1, QStringLiteral("first void")).ok());
    // Taken after any earlier void, so a refused attempt must leave the audit entries exactly as
    // they were.
    const QStringList entriesBefore = p.laterEntries();
    p.clock.set(QDateTime(day, QTime(16, 45, 10)));
    const Session session{true, user};

    const auto done = p.records(session).voidPass(number, reason);

    // A refusal is not a failure: done carries no error even in the refused rows.
    QVERIFY2(!done.failed(), qPrintable(done.error.text()));
    QCOMPARE(done.refusal, refusal);
    // Asks about pass 1 whatever number the row voids. It is false only in the NotAllowed rows, so
    // NoReason, AlreadyVoid and NotStored are not permission refusals.
    QCOMPARE(p.records(session).mayVoid(1).value, refusal != PassRecords::VoidRefusal::NotAllowed);
    if (refusal) {
        QCOMPARE(p.laterEntries(), entriesBefore);
        // Refused rows leave kest_pass_void with only the earlier void, if the row made one.
        QCOMPARE(p.database.scalar(QStringLiteral("select count(*) from kest_pass_void")).toInt(),
                 voidedBefore ? 1 : 0);
        return;
    }
    const auto voided = p.records(session).voidOf(1);
    QVERIFY(voided.ok() && voided.value);
    QCOMPARE(voided.value->voidedOn, day);
    QCOMPARE(voided.value->voidedAt, QTime(16, 45, 10));
    QCOMPARE(voided.value->voidedBy, user);
    QCOMPARE(voided.value->reason, reason);
    // The void notice gives the pass number and the void day in day-month-year form with hyphens.
    QCOMPARE(PassRecords::voidedText(*voided.value),
             QStringLiteral("Gate pass 1 was voided on %1.")
                 .arg(formatDate(day, DateForm::DayMonthYearHyphen)));
    QCOMPARE(p.laterEntries(), QStringList{user + QStringLiteral("/pass voided/1/") + reason});
    // The visit stays stored.
    QCOMPARE(storedVisits(p.database).size(), 1);
}

void PassRecordsTest::passesFromBeforeTheTrailAreVoidedOnlyByTheAdministrator()
{
    Passes p;
    // Inserts a visit row directly, with no issue entry in the audit trail. issuedBy then has no
    // user, so DESK1 may not void it and only the administrator may.
    QVERIFY(p.database.exec(
        QStringLiteral(
            "insert into visitor_information (gatepass_num, first_name, meeting_date) values (5, "
            "'Old', ?)"),
        {sqlDate(QDate(2026, 3, 2))}));
    QVERIFY(!p.records(kDesk1).mayVoid(5).value);
    QCOMPARE(p.records(kDesk1).issuedBy(5).value, QString());
    QVERIFY(p.records(kChief).mayVoid(5).value);
}

QTEST_MAIN(PassRecordsTest)
#include "tst_passrecords.moc"
