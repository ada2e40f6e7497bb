// The watch list without a screen: which names match an entry, the entries stored, changed
// and removed with their audit entries, and "Gate Pass" asking the desk before anything is
// stored, the override recorded with the pass.
#include "audit/AuditTrail.h"
#include "privacy/WatchList.h"
#include "session/LoginGate.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/VisitorFixtures.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

// These declarations let the enums and the optional password serve as QTest data columns and be
// read back with QFETCH.
Q_DECLARE_METATYPE(kest::GatePassIssue::WatchListOutcome)
Q_DECLARE_METATYPE(kest::WatchLevel)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QDate kToday(2026, 3, 2);
// The password given to the administrator account in the gate-pass tests; a refuse entry is passed
// only with it.
const QString kChiefPassword = QStringLiteral("Chief-2026");

// The note is always the same, and gatePassAsksTheDesk checks it in the questions asked. An empty
// company and a null until date are the defaults, which the match rows treat as any company and no
// end.
WatchListEntry entryFor(const QString &first, const QString &last, const QString &company = {},
                        WatchLevel level = WatchLevel::Warn, const QDate &until = {})
{
    WatchListEntry entry;
    entry.firstName = first;
    entry.lastName = last;
    entry.company = company;
    entry.note = QStringLiteral("Call security before letting in");
    entry.level = level;
    entry.until = until;
    return entry;
}

struct WatchDesk
{
    // Members are built in the order they are declared: accounts and issue use desk, and issue
    // uses guard, so those members have to stay declared ahead of issue.
    TestDesk desk;
    UserAccounts accounts{desk.ctx.db, scrambleKey(desk.settings)};
    // "GUARD1" is the user name that the audit entries of passes issued through issue carry.
    Session guard{true, QStringLiteral("GUARD1")};
    GatePassIssue issue{desk.ctx.db, desk.clock, guard};

    // When reading the trail fails, an empty list comes back, so the size and content checks that
    // follow fail instead of reading a failed result.
    QList<AuditEntry> entries() const
    {
        const auto all = AuditTrail(desk.ctx.db).entries();
        return all.ok() ? all.value : QList<AuditEntry>();
    }
    // Only the action names, in order, for comparing the sequence of entries after a given point.
    QStringList actions() const
    {
        QStringList all;
        for (const AuditEntry &entry : entries())
            all << entry.action;
        return all;
    }
    // The number of stored visits, used to show that checking the watch list stores nothing.
    int visits() const
    {
        return desk.database.scalar(QStringLiteral("select count(*) from visitor_information"))
            .toInt();
    }
};

} // namespace

class WatchListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesThatMatch_data();
    void namesThatMatch();
    void refusingEntryOutranksWarningOne();
    void entriesAreStoredChangedAndRemovedWithTheirEntries();
    void aFailedChangeLeavesNoEntry();
    void gatePassAsksTheDesk_data();
    void gatePassAsksTheDesk();
    void wrongPasswordsCountAsFailedLogins();
};

void WatchListTest::namesThatMatch_data()
{
    // The first four columns describe the listed entry; the next three are what the desk typed;
    // matches is the expected answer.
    QTest::addColumn<QString>("listedFirst");
    QTest::addColumn<QString>("listedLast");
    QTest::addColumn<QString>("listedCompany");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("matches");

    // An empty string stands for no company or no name, and a null date for an entry with no end.
    const QString none;
    const QDate noEnd;
    const QString jose = QStringLiteral("José");
    const QString garcia = QStringLiteral("García");
    // Must match.
    QTest::newRow("same names") << jose << garcia << none << noEnd << jose << garcia << none
                                << true;
    // Letter case is ignored, accented capitals included.
    QTest::newRow("letter case") << jose << garcia << none << noEnd << QStringLiteral("JOSÉ")
                                 << QStringLiteral("garcía") << none << true;
    QTest::newRow("accents left out") << jose << garcia << none << noEnd << QStringLiteral("Jose")
                                      << QStringLiteral("Garcia") << none << true;
    QTest::newRow("accents typed on the list only")
        << QStringLiteral("Zoë") << QStringLiteral("Brontë") << none << noEnd
        << QStringLiteral("Zoe") << QStringLiteral("Bronte") << none << true;
    // "e" followed by a combining acute accent, as some keyboards and scanners give it.
    QTest::newRow("decomposed accent")
        << jose << garcia << none << noEnd << QStringLiteral("Jose\u0301")
        << QStringLiteral("Garci\u0301a") << none << true;
    // Ł is written the same on both sides; the ó with its accent matches a plain o.
    QTest::newRow("other marks") << QStringLiteral("Łukasz") << QStringLiteral("Wróbel") << none
                                 << noEnd << QStringLiteral("Łukasz") << QStringLiteral("Wrobel")
                                 << none << true;
    QTest::newRow("cedilla and ring")
        << QStringLiteral("François") << QStringLiteral("Ångström") << none << noEnd
        << QStringLiteral("francois") << QStringLiteral("angstrom") << none << true;
    // Leading, trailing and repeated blanks and a tab collapse to a single space.
    QTest::newRow("repeated blanks")
        << QStringLiteral("Mary Ann") << QStringLiteral("Van  Dyke") << none << noEnd
        << QStringLiteral("  Mary   Ann ") << QStringLiteral("Van\tDyke") << none << true;
    QTest::newRow("first and last swapped")
        << jose << garcia << none << noEnd << garcia << jose << none << true;
    // The name is compared as a whole, so moving "Ann" from the first field to the last still
    // matches.
    QTest::newRow("name split across the fields differently")
        << QStringLiteral("Mary Ann") << QStringLiteral("Smith") << none << noEnd
        << QStringLiteral("Mary") << QStringLiteral("Ann Smith") << none << true;
    QTest::newRow("company listed and the same, case and accents aside")
        << jose << garcia << QStringLiteral("Acmé  Ltd") << noEnd << jose << garcia
        << QStringLiteral("ACME LTD") << true;
    // An entry with no company matches a visitor from any company.
    QTest::newRow("no company listed: any company")
        << jose << garcia << none << noEnd << jose << garcia << QStringLiteral("Other Co") << true;
    // The until date is inclusive: an entry ending today still matches today.
    QTest::newRow("until today") << jose << garcia << none << kToday << jose << garcia << none
                                 << true;
    QTest::newRow("full-width letters")
        << jose << garcia << none << noEnd << QStringLiteral("Ｊｏｓｅ") << garcia << none << true;

    // Must not match.
    QTest::newRow("another last name")
        << jose << garcia << none << noEnd << jose << QStringLiteral("Garcias") << none << false;
    // A first name alone is not enough; the last name has to match as well.
    QTest::newRow("first name only")
        << jose << garcia << none << noEnd << jose << none << none << false;
    QTest::newRow("another letter, not an accent")
        << jose << garcia << none << noEnd << QStringLiteral("Josa") << garcia << none << false;
    QTest::newRow("company listed, another company")
        << jose << garcia << QStringLiteral("Acme Ltd") << noEnd << jose << garcia
        << QStringLiteral("Acme Limited") << false;
    // Once an entry lists a company, a visitor with no company typed does not match it.
    QTest::newRow("company listed, none typed")
        << jose << garcia << QStringLiteral("Acme Ltd") << noEnd << jose << garcia << none << false;
    // One day past its until date, the entry no longer matches.
    QTest::newRow("past its until date")
        << jose << garcia << none << kToday.addDays(-1) << jose << garcia << none << false;
    // Blanks are collapsed but never removed, so "An na" stays a different name from "Anna".
    QTest::newRow("blanks inside a name are not dropped")
        << QStringLiteral("Anna") << QStringLiteral("Lee") << none << noEnd
        << QStringLiteral("An na") << QStringLiteral("Lee") << none << false;
}

void WatchListTest::namesThatMatch()
{
    QFETCH(QString, listedFirst);
    QFETCH(QString, listedLast);
    QFETCH(QString, listedCompany);
    QFETCH(QDate, until);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, company);
    QFETCH(bool, matches);
    const WatchListEntry entry =
        entryFor(listedFirst, listedLast, listedCompany, WatchLevel::Warn, until);
    // The plain function is checked first, with no database.
    QCOMPARE(watchListMatches(entry, first, last, company, kToday), matches);

    // The same through the stored list, on this database.
    WatchDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    WatchListStore store(d.desk.ctx.db, QStringLiteral("CHIEF"));
    // The entry is added with a date 30 days back, while matching still uses kToday to test the
    // until date.
    QVERIFY(store.add(entry, kToday.addDays(-30)).ok());
    const auto found = store.match(first, last, company, kToday);
    QVERIFY2(found.ok(), qPrintable(found.error.text()));
    // match gives the matched entry or nothing; having one must agree with the expected answer.
    QCOMPARE(found.value.has_value(), matches);
}

void WatchListTest::refusingEntryOutranksWarningOne()
{
    // The middle entry lists the same person with first and last swapped and has level Refuse, so
    // all three match "ana ruiz".
    const QList<WatchListEntry> entries = {
        entryFor(QStringLiteral("Ana"), QStringLiteral("Ruiz"), {}, WatchLevel::Warn),
        entryFor(QStringLiteral("Ruiz"), QStringLiteral("Ana"), {}, WatchLevel::Refuse),
        entryFor(QStringLiteral("Ana"), QStringLiteral("Ruiz"), {}, WatchLevel::Warn)};
    const auto found =
        strongestMatch(entries, QStringLiteral("ana"), QStringLiteral("ruiz"), {}, kToday);
    // Whatever the order of entries, the refusing one wins over the warning ones that also match.
    QVERIFY(found);
    QCOMPARE(found->level, WatchLevel::Refuse);
    // "Ruis" differs by a letter rather than an accent, so no entry matches and nothing comes
    // back.
    QVERIFY(!strongestMatch(entries, QStringLiteral("Ana"), QStringLiteral("Ruis"), {}, kToday));
}

void WatchListTest::entriesAreStoredChangedAndRemovedWithTheirEntries()
{
    WatchDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    WatchListStore store(d.desk.ctx.db, QStringLiteral("CHIEF"));
    const auto first = store.add(entryFor(QStringLiteral("José"), QStringLiteral("García"),
                                          QStringLiteral("Acme"), WatchLevel::Warn),
                                 kToday);
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    const auto second = store.add(entryFor(QStringLiteral("Ana"), QStringLiteral("Ruiz"), {},
                                           WatchLevel::Refuse, QDate(2026, 12, 31)),
                                  kToday);
    QVERIFY(second.ok());
    // On a new database the ids start at 1 and follow the order of the adds.
    QCOMPARE(first.value, qint64(1));
    QCOMPARE(second.value, qint64(2));

    auto listed = store.entries();
    QVERIFY(listed.ok());
    QCOMPARE(listed.value.size(), 2);
    // By last name: García before Ruiz.
    QCOMPARE(listed.value.at(0).id, qint64(1));
    QCOMPARE(listed.value.at(0).company, QStringLiteral("Acme"));
    // addedBy is the user the store was made with, and addedOn is the date passed to add.
    QCOMPARE(listed.value.at(0).addedBy, QStringLiteral("CHIEF"));
    QCOMPARE(listed.value.at(0).addedOn, kToday);
    QCOMPARE(listed.value.at(1).level, WatchLevel::Refuse);
    QCOMPARE(listed.value.at(1).until, QDate(2026, 12, 31));

    // The copy keeps id, addedBy and addedOn and changes every other kind of field: note, company,
    // level and until.
    WatchListEntry changed = listed.value.at(0);
    changed.note = QStringLiteral("Escort at all times");
    changed.company.clear();
    changed.level = WatchLevel::Refuse;
    changed.until = QDate(2026, 6, 30);
    const auto done = store.change(changed);
    QVERIFY2(done.ok(), qPrintable(done.error.text()));
    // The value tells whether a stored entry was changed.
    QVERIFY(done.value);
    listed = store.entries();
    QVERIFY(listed.ok());
    // The whole entry is compared, so the change may not touch who added it or when.
    QCOMPARE(listed.value.at(0), changed); // who added it when stays

    const auto removed = store.remove(2);
    QVERIFY(removed.ok());
    QVERIFY(removed.value);
    QCOMPARE(store.entries().value.size(), 1);
    // Nothing to change or remove: nothing recorded.
    WatchListEntry gone = changed;
    // Entry 2 is already removed, so change and remove both succeed with false and record nothing.
    gone.id = 2;
    QCOMPARE(store.change(gone).value, false);
    QCOMPARE(store.remove(2).value, false);

    const QList<AuditEntry> entries = d.entries();
    // Two adds, one change and one remove; the change and remove that found nothing add no
    // entries.
    QCOMPARE(entries.size(), 4);
    // Adds and removes record the level and until, with "none" for no date. A change names the
    // text fields that changed and writes level and until as "old -> new".
    const QList<QStringList> expected = {
        {auditActionName(AuditAction::WatchListAdded), QStringLiteral("1"),
         QStringLiteral("level warn, until none")},
        {auditActionName(AuditAction::WatchListAdded), QStringLiteral("2"),
         QStringLiteral("level refuse, until 2026-12-31")},
        {auditActionName(AuditAction::WatchListChanged), QStringLiteral("1"),
         QStringLiteral("changed: company, note; level warn -> refuse; until none -> "
                        "2026-06-30")},
        {auditActionName(AuditAction::WatchListRemoved), QStringLiteral("2"),
         QStringLiteral("level refuse, until 2026-12-31")}};
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).user, QStringLiteral("CHIEF"));
        QCOMPARE((QStringList{entries.at(i).action, entries.at(i).subject, entries.at(i).details}),
                 expected.at(i));
    }
    // The trail's own check passes after all four entries.
    QVERIFY(AuditTrail(d.desk.ctx.db).verify().value.intact());
}

void WatchListTest::aFailedChangeLeavesNoEntry()
{
    WatchDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    WatchListStore store(d.desk.ctx.db, QStringLiteral("CHIEF"));
    // A note holding a control character is refused: no entry is stored, and none recorded.
    WatchListEntry entry = entryFor(QStringLiteral("Ana"), QStringLiteral("Ruiz"));
    // The control character in the note makes add fail, and it leaves nothing stored or recorded.
    entry.note = QStringLiteral("bad\x01note");
    QVERIFY(store.add(entry, kToday).failed());
    QCOMPARE(store.entries().value.size(), 0);
    QCOMPARE(d.entries().size(), 0);
}

void WatchListTest::gatePassAsksTheDesk_data()
{
    QTest::addColumn<WatchLevel>("level");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<GatePassIssue::WatchListOutcome>("outcome");
    // A warn entry asks only confirm and a refuse entry only password; override is the details of
    // the WatchListOverridden entry expected when the pass is issued.
    QTest::addColumn<QString>("override"); // the details recorded with the pass; empty: none

    using O = GatePassIssue::WatchListOutcome;
    // No value stands for the password box being closed, which gives Cancelled.
    const std::optional<QString> noBox;
    QTest::newRow("warn, the desk goes on")
        << WatchLevel::Warn << true << noBox << O::GoOn
        << QStringLiteral("watch list entry 1, warn, confirmed by the desk");
    QTest::newRow("warn, the desk stops")
        << WatchLevel::Warn << false << noBox << O::NotConfirmed << QString();
    QTest::newRow("refuse, the administrator's password")
        << WatchLevel::Refuse << false << std::optional<QString>(kChiefPassword) << O::GoOn
        << QStringLiteral("watch list entry 1, refuse, the administrator's password given");
    QTest::newRow("refuse, a wrong password")
        << WatchLevel::Refuse << false << std::optional<QString>(QStringLiteral("guess"))
        << O::WrongPassword << QString();
    // A real account's right password is still refused when it is not the administrator's.
    QTest::newRow("refuse, the guard's own password")
        << WatchLevel::Refuse << false << std::optional<QString>(QStringLiteral("gate1"))
        << O::WrongPassword << QString();
    QTest::newRow("refuse, cancelled")
        << WatchLevel::Refuse << false << noBox << O::Cancelled << QString();
}

void WatchListTest::gatePassAsksTheDesk()
{
    QFETCH(WatchLevel, level);
    QFETCH(bool, confirmed);
    QFETCH(std::optional<QString>, password);
    QFETCH(GatePassIssue::WatchListOutcome, outcome);
    QFETCH(QString, override);

    WatchDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // The administrator whose password passes a refuse entry, and a guard account whose password
    // must not.
    QVERIFY(d.accounts.createUser(kAdministrator, kChiefPassword).ok());
    QVERIFY(d.accounts.createUser(QStringLiteral("Guard1"), QStringLiteral("gate1")).ok());
    d.desk.clock.set(QDateTime(kToday, QTime(10, 0)));
    // The name is listed with first and last in the other order and in lower case, compared with
    // the entry in wrongPasswordsCountAsFailedLogins, so the swap and case rules hold against the
    // form here too.
    QVERIFY(WatchListStore(d.desk.ctx.db, kAdministrator)
                .add(entryFor(QStringLiteral("Menon"), QStringLiteral("priya"), {}, level), kToday)
                .ok());
    // Setup already wrote entries for the users and the watch list entry; later checks look only
    // at what comes after this count.
    const qsizetype entriesBefore = d.entries().size();

    QStringList asked;
    // Each answer logs which question was asked, with the entry's note, so the test can prove
    // exactly one was asked.
    GatePassIssue::WatchListAnswers answers;
    answers.confirm = [&](const WatchListEntry &entry) {
        asked << QStringLiteral("confirm: ") + entry.note;
        return confirmed;
    };
    answers.password = [&](const WatchListEntry &entry) {
        asked << QStringLiteral("password: ") + entry.note;
        return password;
    };
    // The check issues nothing; it gives an outcome and the entry that matched.
    const auto checked = d.issue.checkWatchList(validVisitForm(), answers, d.accounts);
    QVERIFY2(checked.ok(), qPrintable(checked.error.text()));
    QCOMPARE(checked.value.outcome, outcome);
    QVERIFY(checked.value.entry);
    // Only one question is ever asked: confirm for warn, password for refuse.
    QCOMPARE(asked,
             QStringList{(level == WatchLevel::Warn ? QStringLiteral("confirm: ")
                                                    : QStringLiteral("password: "))
                         + QStringLiteral("Call security before letting in")});
    // Nothing stored and no number taken by the check itself; a right password starts no
    // session.
    QCOMPARE(d.visits(), 0);
    // Only a wrong password writes an entry during the check, a failed login; the right password,
    // a confirm or a cancel write none.
    const bool wrong = outcome == GatePassIssue::WatchListOutcome::WrongPassword;
    QCOMPARE(d.actions().mid(entriesBefore),
             wrong ? QStringList{auditActionName(AuditAction::LoginFailed)} : QStringList());

    // Only GoOn goes on to issue a pass.
    if (outcome != GatePassIssue::WatchListOutcome::GoOn)
        return;
    const auto issued = d.issue.issue(validVisitForm());
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // The pass's own entry comes first, then the override entry, under the guard's session name,
    // with the new pass number as its subject.
    const QList<AuditEntry> entries = d.entries().mid(entriesBefore);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).action, auditActionName(AuditAction::PassIssued));
    QCOMPARE(entries.at(1).action, auditActionName(AuditAction::WatchListOverridden));
    QCOMPARE(entries.at(1).subject, QString::number(issued.value.slip.gatePassNumber));
    QCOMPARE(entries.at(1).user, QStringLiteral("GUARD1"));
    QCOMPARE(entries.at(1).details, override);

    // The next visitor's pass records no override.
    VisitForm next = validVisitForm();
    // With another first name the visitor is no longer listed, so no question is asked.
    next.firstName = QStringLiteral("Arjun");
    QCOMPARE(d.issue.checkWatchList(next, answers, d.accounts).value.outcome,
             GatePassIssue::WatchListOutcome::NotListed);
    QVERIFY(d.issue.issue(next).ok());
    // The override belonged only to the earlier pass; this pass records PassIssued alone.
    QCOMPARE(d.actions().mid(entriesBefore + 2),
             QStringList{auditActionName(AuditAction::PassIssued)});
}

void WatchListTest::wrongPasswordsCountAsFailedLogins()
{
    WatchDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.accounts.createUser(kAdministrator, kChiefPassword).ok());
    d.desk.clock.set(QDateTime(kToday, QTime(10, 0)));
    QVERIFY(
        WatchListStore(d.desk.ctx.db, kAdministrator)
            .add(entryFor(QStringLiteral("Priya"), QStringLiteral("Menon"), {}, WatchLevel::Refuse),
                 kToday)
            .ok());
    GatePassIssue::WatchListAnswers answers;
    // The password answer captures typed by reference, so assigning it later changes what the next
    // check hears.
    std::optional<QString> typed = QStringLiteral("guess");
    answers.confirm = [](const WatchListEntry &) { return true; };
    answers.password = [&](const WatchListEntry &) { return typed; };
    using O = GatePassIssue::WatchListOutcome;
    // Each of the free failures is simply refused as a wrong password.
    for (int i = 0; i < LoginGate::kFreeFailures; ++i)
        QCOMPARE(d.issue.checkWatchList(validVisitForm(), answers, d.accounts).value.outcome,
                 O::WrongPassword);
    // After the free failures, even the right password waits, as the login does.
    typed = kChiefPassword;
    // Past the free failures even the right password is held back, with a positive wait in
    // seconds.
    const auto soon = d.issue.checkWatchList(validVisitForm(), answers, d.accounts);
    QCOMPARE(soon.value.outcome, O::TooSoon);
    QVERIFY(soon.value.waitSeconds > 0);
    // Moving the clock five minutes on lets the same right password through.
    d.desk.clock.set(QDateTime(kToday, QTime(10, 5)));
    QCOMPARE(d.issue.checkWatchList(validVisitForm(), answers, d.accounts).value.outcome, O::GoOn);
    // The failures are counted under the administrator's name, not the guard's: one row more than
    // the wrong passwords typed.
    QCOMPARE(d.desk.database
                 .scalar(QStringLiteral("select count(*) from kest_login_failure "
                                        "where user_name = ?"),
                         {kAdministrator})
                 .toInt(),
             LoginGate::kFreeFailures + 1);
}

// Runs the test class without starting a GUI application.
QTEST_GUILESS_MAIN(WatchListTest)
#include "tst_watchlist.moc"
