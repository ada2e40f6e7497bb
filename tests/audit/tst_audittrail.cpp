// The audit trail: one entry for each recorded action, written with its change or not at all,
// and a chain that names the first entry changed, removed or slipped in by hand.
#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "devices/DevicePathStore.h"
#include "gate/EndOfDay.h"
#include "gate/GateExit.h"
#include "jet/MdbTableReader.h"
#include "legacy/LegacyImport.h"
#include "mail/MailSettings.h"
#include "masters/MasterChanges.h"
#include "privacy/Retention.h"
#include "privacy/WatchList.h"
#include "session/DatabaseBackup.h"
#include "session/LoginGate.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "session/UserAdministration.h"
#include "support/Fixtures.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"
#include "visitors/VisitorFixtures.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace kest;
using namespace kest::test;

namespace {

// Qt Test cases for the audit trail that the desk's stores write with their changes. Step lists
// the audited actions; AuditDesk builds a test desk seeded with a user, one pass, a department and
// an employee, then prepare() sets up what a step needs and run() performs it through the store
// the desk uses, so a test can count entries around run(). oneEntryPerAction expects one new entry
// with set fields, a UTC database time and no visitor details; failedCommitLeavesNoEntry makes
// every commit fail and expects neither entry nor change; the tamper tests edit rows by SQL or the
// database's shell and expect verify() to name the fault and its sequence number. The last two
// check the server's refusal on PostgreSQL and one unbroken chain with four desks appending at
// once.
enum class Step {
    IssuePass,
    TimeOutTyped,
    TimeOutScanned,
    Login,
    LoginWrongPassword,
    LoginUnknownUser,
    Logoff,
    CreateUser,
    ChangeUser,
    DeleteUser,
    RecordItems,
    PrintSlip,
    ClearItems,
    CreateEmployee,
    ChangeEmployee,
    DeleteEmployee,
    CreateDepartment,
    CloseByDesk,
    ChangeMailAccount,
    ChangeMailPassword,
    ChangeScannerPath,
    ChangeWebCamPath,
    Import,
    BackUp,
    ReprintSlip,
    SaveSlipAsPdf,
    VoidPass,
    AddToWatchList,
    ChangeWatchList,
    RemoveFromWatchList,
    SetRetention,
    Anonymise,
};

// The desk name handed to LoginGate and to the tamper tests' AuditTrail; rows that expect it
// compare it with entry.desk instead of the host name.
const QString kFrontDesk = QStringLiteral("front");

// A desk with one user (Guard) and one open pass (1), a guard at the gate and the
// administrator at the user panels.
struct AuditDesk
{
    TestDesk desk;
    QTemporaryDir backupFolder;
    // Members are built in declaration order, so desk exists before accounts reads its database
    // and the settings for the scramble key.
    UserAccounts accounts{desk.ctx.db, scrambleKey(desk.settings)};
    Session guard{true, QStringLiteral("GUARD1")};
    Session chief{true, kAdministrator};
    // Declared after accounts and chief, which it takes, so both exist when it is built; it acts
    // as the administrator.
    UserAdministration administration{accounts, chief};

    QSqlDatabase db() const { return desk.ctx.db; }
    // A fresh MasterChanges per call, recording changes under the administrator's name.
    MasterChanges masters() const { return MasterChanges(db(), chief.userName); }
    // Stops at the first failure. The user Guard and pass 1 go through the stores; the department
    // and employee are inserted with plain SQL. Tests count entries only after seed, so its own
    // entries are not part of any difference.
    bool seed()
    {
        return accounts.createUser(QStringLiteral("Guard"), QStringLiteral("gate1")).ok()
            && VisitStore(db(), guard.userName).issue(sampleVisit()).ok()
            && desk.database.exec(QStringLiteral(
                "insert into dept_mast (dept_code, dept_name) values ('FIN', 'Finance')"))
            && desk.database.exec(
                QStringLiteral("insert into empmast (emp_id, first_name, dept_code, mailid) "
                               "values ('E1', 'Ravi', 'FIN', 'ravi@example.com')"));
    }
    // One named item among three slots, which the items-recorded entry reports as items: 1.
    GatePassSlip slipOfPass1() const
    {
        GatePassSlip slip;
        slip.gatePassNumber = 1;
        slip.items = {QStringLiteral("Laptop"), QString(), QString()};
        return slip;
    }
    // The one carried item, by code and name, used both to record items and to clear them.
    const CarriedItem laptop{QStringLiteral("L-1"), QStringLiteral("Laptop")};

    WatchListEntry watched() const
    {
        WatchListEntry entry;
        entry.firstName = QStringLiteral("Karl");
        entry.lastName = QStringLiteral("Brenner");
        entry.note = QStringLiteral("Call security");
        return entry;
    }

    // What a step needs before it, done before the entries are counted.
    bool prepare(Step step)
    {
        // ChangeWatchList and RemoveFromWatchList act on entry id 1, so prepare first adds the
        // watched person to the empty list.
        if (step == Step::ChangeWatchList || step == Step::RemoveFromWatchList)
            return WatchListStore(db(), chief.userName).add(watched(), desk.clock.today()).ok();
        // Steps other than ClearItems need nothing more. ClearItems needs pass 1 to carry a
        // recorded item and to have left; the && chain returns false at the first part that fails.
        if (step != Step::ClearItems)
            return true;
        // The laptop stays on site at the time out.
        return !GatePassIssue(db(), desk.clock, guard)
                    .recordItems(slipOfPass1(), {laptop}, QStringLiteral("1"))
                    .failed()
            && GateExit(db(), desk.clock, guard).recordExit(1, {}).ok();
    }
    // A failed read gives an empty list, so the count comparisons fail rather than a missing value
    // being read.
    QList<AuditEntry> entries() const
    {
        const auto all = AuditTrail(db()).entries();
        return all.ok() ? all.value : QList<AuditEntry>();
    }

    // The step done as the desk does it; false when it failed in the database.
    bool run(Step step)
    {
        // Built anew for each step, with kFrontDesk as the login desk; exit acts for the guard
        // session.
        LoginGate gate(db(), accounts, desk.clock, kFrontDesk);
        GateExit exit(db(), desk.clock, guard);
        // Finds the pass from what was typed or scanned, requires that it may leave, then records
        // the exit with namedBy, which the entry's details report as number typed or code scanned.
        const auto timeOut = [&](const QString &typed) {
            const auto found = exit.find(typed);
            return found.ok() && found.value.canLeave()
                && exit.recordExit(found.value.gatePassNumber, {}, found.value.namedBy).ok();
        };
        switch (step) {
        case Step::IssuePass:
            return !GatePassIssue(db(), desk.clock, guard).issue(validVisitForm()).failed();
        case Step::TimeOutTyped:
            return timeOut(QStringLiteral("1"));
        case Step::TimeOutScanned: {
            // The site's pass code key comes from the database; payloadFor(1) gives the text a
            // scanned code for pass 1 carries.
            const auto code = PassCode::ofDatabase(db());
            return code.ok() && timeOut(code.value.payloadFor(1));
        }
        case Step::Login:
            // The name has a leading space and lower case while the expected entry names GUARD, so
            // the gate trims and upper-cases it before recording.
            return gate.tryLogin(QStringLiteral(" guard"), QStringLiteral("gate1")).ok();
        case Step::LoginWrongPassword:
            // ok() here means the attempt was recorded, not that it was let in: the data expects a
            // login failed entry with run() true, and with commits failing this returns false.
            return gate.tryLogin(QStringLiteral("Guard"), QStringLiteral("wrong")).ok();
        case Step::LoginUnknownUser:
            return gate.tryLogin(QStringLiteral("Nobody"), QStringLiteral("gate1")).ok();
        case Step::Logoff:
            // Static: a logoff needs no session, only the desk and user names.
            return LoginGate::recordLogoff(db(), kFrontDesk, QStringLiteral("GUARD")).ok();
        case Step::CreateUser:
            return administration.createUser(QStringLiteral("Porter"), QStringLiteral("door1"))
                .ok();
        case Step::ChangeUser:
            return administration.changePassword(QStringLiteral("Guard"), QStringLiteral("gate2"))
                .ok();
        case Step::DeleteUser:
            return administration.deleteUser(QStringLiteral("Guard")).ok();
        case Step::RecordItems:
            return !GatePassIssue(db(), desk.clock, guard)
                        .recordItems(slipOfPass1(), {laptop}, QStringLiteral("1"))
                        .failed();
        case Step::PrintSlip:
            return GatePassIssue(db(), desk.clock, guard).recordPrinted(slipOfPass1(), 1).ok();
        case Step::ClearItems:
            return exit.clearReturnedItems(1, {laptop}, guard.userName).ok();
        case Step::CreateEmployee:
            return !masters()
                        .addEmployee({QStringLiteral("E2"),
                                      QStringLiteral("Meena"),
                                      {},
                                      {},
                                      QStringLiteral("FIN"),
                                      QStringLiteral("meena@example.com")})
                        .failed();
        case Step::ChangeEmployee:
            // The employee ID is given in lower case while the entry names E1, so the lookup
            // ignores case.
            return !masters()
                        .updateEmployee({QStringLiteral("e1"),
                                         QStringLiteral("Ravindra"),
                                         {},
                                         {},
                                         QStringLiteral("FIN"),
                                         QStringLiteral("ravi@example.com")})
                        .failed();
        case Step::DeleteEmployee:
            return !masters().removeEmployee(QStringLiteral("E1")).failed();
        case Step::CreateDepartment:
            return !masters()
                        .addDepartment(QStringLiteral("ADM"), QStringLiteral("Admin"))
                        .failed();
        // markOpenPasses takes the moment of closing and the cut-off; the entry's details record
        // the moment, 20:00:30, not the cut-off.
        case Step::CloseByDesk: {
            // Pass 1 is still open at the end of its day.
            const auto marked =
                EndOfDay(db(), guard.userName)
                    .markOpenPasses(QDateTime(QDate(2026, 3, 2), QTime(20, 0, 30)), QTime(20, 0));
            // Exactly one pass must be marked, pass 1, or the step counts as failed.
            return marked.ok() && marked.value == 1;
        }
        case Step::ChangeMailAccount: {
            MailSettings mail = MailSettings::read(desk.settings);
            mail.smtpUrl = QStringLiteral("smtps://mail.example.com:465");
            // With the flag false the entry lists the changed account field with old and new
            // value; ChangeMailPassword passes true and the entry says only that the password
            // changed.
            return mail.keep(desk.settings, false, db(), chief.userName).ok();
        }
        case Step::ChangeMailPassword:
            return MailSettings::read(desk.settings)
                .keep(desk.settings, true, db(), chief.userName)
                .ok();
        case Step::ChangeScannerPath:
            return DevicePathStore(db(), chief.userName)
                .setProgramPath(DeviceProgram::CardScanner, QStringLiteral("/opt/scan/scan"))
                .ok();
        case Step::ChangeWebCamPath:
            return DevicePathStore(db(), chief.userName)
                .setProgramPath(DeviceProgram::Camera, QStringLiteral("/opt/cam/snap"))
                .ok();
        case Step::Import:
            // The old desk's file merged in: its pass 1 and Finance stay the desk's own.
            return LegacyImport(db(), MdbTableReader(QStringLiteral(KEST_MDB_DUMP)), chief.userName)
                       .run(fixturePath(QStringLiteral("db2.mdb")), true)
                       .outcome
                == LegacyImport::Outcome::Done;
        case Step::BackUp:
            // Run only on SQLite; the copy's path becomes the entry's subject.
            return DatabaseBackup::backUp(chief, db(),
                                          backupFolder.filePath(QStringLiteral("copy.db")))
                .ok();
        case Step::ReprintSlip:
            return PassRecords(db(), desk.clock, guard)
                .reprint(1, [](const GatePassSlip &) { return true; })
                .ok();
        case Step::SaveSlipAsPdf:
            return PassRecords(db(), desk.clock, guard).recordSavedAsPdf(1).ok();
        case Step::VoidPass:
            // Voided under the administrator's session, so the entry names the administrator.
            return PassRecords(db(), desk.clock, chief)
                .voidPass(1, QStringLiteral("Issued in error"))
                .ok();
        case Step::AddToWatchList:
            return WatchListStore(db(), chief.userName).add(watched(), desk.clock.today()).ok();
        case Step::ChangeWatchList: {
            WatchListEntry entry = watched();
            // Id 1 is the entry prepare added; only its level changes.
            entry.id = 1;
            entry.level = WatchLevel::Refuse;
            return WatchListStore(db(), chief.userName).change(entry).ok();
        }
        case Step::RemoveFromWatchList:
            return WatchListStore(db(), chief.userName).remove(1).ok();
        case Step::SetRetention:
            // Retention was off before, so the details read off -> 365.
            return RetentionSetting(db(), chief.userName).setDays(365).ok();
        case Step::Anonymise: {
            // Pass 1 is of 2 March 2026.
            const auto done =
                VisitAnonymiser(db(), chief.userName).anonymiseBefore(QDate(2026, 3, 3));
            // The cut-off is 3 March, so the seeded pass is the only older visit and exactly one
            // must be anonymised.
            return done.ok() && done.value == 1;
        }
        }
        // Reached only for a value outside the switch, which then counts as a failure.
        return false;
    }
};

// Makes every commit of a change with an audit entry fail at the commit itself, after each
// statement has succeeded: a deferred check that the entry's insert breaks.
bool failEveryCommit(const TestDatabase &database)
{
    // On PostgreSQL a deferred constraint trigger on kest_audit raises an exception; being
    // deferred it fires only at commit, so each statement runs and the commit itself is refused.
    if (database.backend() == Backend::PostgreSQL)
        return database.exec(QStringLiteral("create or replace function fail_at_commit() returns "
                                            "trigger language plpgsql as "
                                            "$$ begin raise exception 'refused at commit'; end $$"))
            && database.exec(QStringLiteral(
                "create constraint trigger fail_at_commit after insert on kest_audit "
                "deferrable initially deferred for each row execute function fail_at_commit()"));
    // On SQLite a deferred foreign key does the same: the trigger inserts a child with parent -1,
    // which the freshly made, empty fail_parent lacks, and deferred keys are checked only at
    // commit. Foreign keys must be switched on for any check to run. A commit with no audit insert
    // is not affected.
    return database.exec(QStringLiteral("pragma foreign_keys = on"))
        && database.exec(QStringLiteral("create table fail_parent (id integer primary key)"))
        && database.exec(
            QStringLiteral("create table fail_child (parent integer references fail_parent (id) "
                           "deferrable initially deferred)"))
        && database.exec(QStringLiteral("create trigger fail_at_commit after insert on kest_audit "
                                        "begin insert into fail_child (parent) values (-1); end"));
}

} // namespace

// Lets Step and AuditCheck::Fault serve as data-table columns and QFETCH targets.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(AuditCheck::Fault)

class AuditTrailTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneEntryPerAction_data();
    void oneEntryPerAction();
    void failedCommitLeavesNoEntry_data();
    void failedCommitLeavesNoEntry();
    void entryOnlyWithItsChange();
    void verifyFindsTheEntryTamperedWith_data();
    void verifyFindsTheEntryTamperedWith();
    // Reuses the tamper rows, so edits through the shell must yield the same fault and sequence
    // number as edits through the test's own connection.
    void verifyFindsWhatTheShellChanged_data() { verifyFindsTheEntryTamperedWith_data(); }
    void verifyFindsWhatTheShellChanged();
    void serverRefusesChangesToEntries();
    void desksAppendingAtOnceKeepOneChain();
};

void AuditTrailTest::oneEntryPerAction_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("desk"); // empty: this machine's host name
    QTest::addColumn<QString>("details"); // null: not compared

    const QString guard = QStringLiteral("GUARD1");
    const QString chief = kAdministrator;
    // Seed already issued pass 1, so the new pass is number 2.
    QTest::newRow("pass issued") << Step::IssuePass << QStringLiteral("pass issued") << guard
                                 << QStringLiteral("2") << QString() << QString();
    QTest::newRow("time out, number typed")
        << Step::TimeOutTyped << QStringLiteral("time out") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("time out 09:15:00, items leaving: 0, number typed");
    QTest::newRow("time out, code scanned")
        << Step::TimeOutScanned << QStringLiteral("time out") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("time out 09:15:00, items leaving: 0, code scanned");
    // Login rows name the desk given to LoginGate, not the host.
    QTest::newRow("login") << Step::Login << QStringLiteral("login") << QStringLiteral("GUARD")
                           << QStringLiteral("GUARD") << kFrontDesk << QString();
    QTest::newRow("failed login, wrong password")
        << Step::LoginWrongPassword << QStringLiteral("login failed") << QStringLiteral("Guard")
        << QStringLiteral("Guard") << kFrontDesk << QString();
    QTest::newRow("failed login, unknown user")
        << Step::LoginUnknownUser << QStringLiteral("login failed") << QStringLiteral("Nobody")
        << QStringLiteral("Nobody") << kFrontDesk << QString();
    QTest::newRow("logoff") << Step::Logoff << QStringLiteral("logoff") << QStringLiteral("GUARD")
                            << QStringLiteral("GUARD") << kFrontDesk << QString();
    QTest::newRow("desk user created")
        << Step::CreateUser << QStringLiteral("user created") << chief << QStringLiteral("Porter")
        << QString() << QString();
    QTest::newRow("desk user changed")
        << Step::ChangeUser << QStringLiteral("user changed") << chief << QStringLiteral("Guard")
        << QString() << QString();
    QTest::newRow("desk user deleted")
        << Step::DeleteUser << QStringLiteral("user deleted") << chief << QStringLiteral("Guard")
        << QString() << QString();
    QTest::newRow("items recorded")
        << Step::RecordItems << QStringLiteral("items recorded") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("items: 1");
    QTest::newRow("slip printed") << Step::PrintSlip << QStringLiteral("slip printed") << guard
                                  << QStringLiteral("1") << QString() << QString();
    QTest::newRow("items left on site cleared")
        << Step::ClearItems << QStringLiteral("items cleared") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("items: 1");
    QTest::newRow("employee created") << Step::CreateEmployee << QStringLiteral("employee created")
                                      << chief << QStringLiteral("E2") << QString() << QString();
    QTest::newRow("employee changed, old and new value")
        << Step::ChangeEmployee << QStringLiteral("employee changed") << chief
        << QStringLiteral("E1") << QString() << QStringLiteral("first_name: Ravi -> Ravindra");
    QTest::newRow("employee deleted") << Step::DeleteEmployee << QStringLiteral("employee deleted")
                                      << chief << QStringLiteral("E1") << QString() << QString();
    QTest::newRow("department created")
        << Step::CreateDepartment << QStringLiteral("department created") << chief
        << QStringLiteral("ADM") << QString() << QStringLiteral("Admin");
    QTest::newRow("closed by desk")
        << Step::CloseByDesk << QStringLiteral("closed by desk") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("closed on 2026-03-02 at 20:00:30");
    // The old value is what the test desk's settings held before the change.
    QTest::newRow("mail account changed, old and new value")
        << Step::ChangeMailAccount << QStringLiteral("settings changed") << chief
        << QStringLiteral("mail account") << QString()
        << QStringLiteral("SMTP server: smtp://127.0.0.1 -> smtps://mail.example.com:465");
    // The details say only that the password changed; the value itself never enters the trail.
    QTest::newRow("mail password changed, never its value")
        << Step::ChangeMailPassword << QStringLiteral("settings changed") << chief
        << QStringLiteral("mail account") << QString() << QStringLiteral("password changed");
    QTest::newRow("scanner path changed")
        << Step::ChangeScannerPath << QStringLiteral("settings changed") << chief
        << QStringLiteral("program paths") << QString()
        << QStringLiteral("scanner path: (none) -> /opt/scan/scan");
    QTest::newRow("web cam path changed")
        << Step::ChangeWebCamPath << QStringLiteral("settings changed") << chief
        << QStringLiteral("program paths") << QString()
        << QStringLiteral("web cam path: (none) -> /opt/cam/snap");
    QTest::newRow("old desk database imported")
        << Step::Import << QStringLiteral("import") << chief << QStringLiteral("db2.mdb")
        << QString() << QStringLiteral("read 20, imported 17, folded 1, renumbered 0, skipped 2");
    QTest::newRow("database backed up")
        << Step::BackUp << QStringLiteral("backup") << chief << QString() << QString() << QString();
    QTest::newRow("slip reprinted, its copy number")
        << Step::ReprintSlip << QStringLiteral("slip reprinted") << guard << QStringLiteral("1")
        << QString() << QStringLiteral("COPY 1");
    QTest::newRow("slip saved as PDF") << Step::SaveSlipAsPdf << QStringLiteral("slip saved as PDF")
                                       << guard << QStringLiteral("1") << QString() << QString();
    QTest::newRow("pass voided, its reason")
        << Step::VoidPass << QStringLiteral("pass voided") << chief << QStringLiteral("1")
        << QString() << QStringLiteral("Issued in error");
    QTest::newRow("watch list entry added")
        << Step::AddToWatchList << QStringLiteral("watch list entry added") << chief
        << QStringLiteral("1") << QString() << QString();
    QTest::newRow("watch list entry changed")
        << Step::ChangeWatchList << QStringLiteral("watch list entry changed") << chief
        << QStringLiteral("1") << QString() << QString();
    QTest::newRow("watch list entry removed")
        << Step::RemoveFromWatchList << QStringLiteral("watch list entry removed") << chief
        << QStringLiteral("1") << QString() << QString();
    QTest::newRow("retention set, old and new value")
        << Step::SetRetention << QStringLiteral("settings changed") << chief
        << QStringLiteral("retention") << QString() << QStringLiteral("off -> 365");
    QTest::newRow("old visits anonymised, how many")
        << Step::Anonymise << QStringLiteral("anonymisation") << chief
        << QStringLiteral("retention") << QString() << QStringLiteral("1 visits before 2026-03-03");
}

void AuditTrailTest::oneEntryPerAction()
{
    QFETCH(Step, step);
    QFETCH(QString, action);
    QFETCH(QString, user);
    QFETCH(QString, subject);
    QFETCH(QString, desk);
    QFETCH(QString, details);
    AuditDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    // Skipped before seed, so nothing is written to a server database for a step that cannot run
    // there.
    if (step == Step::BackUp && d.desk.database.backend() == Backend::PostgreSQL)
        QSKIP("a database on a server is backed up by the server's own tools");
    QVERIFY(d.seed());
    QVERIFY(d.prepare(step));
    // Counted after seed and prepare, so only the step's own entry shows in the difference.
    const qsizetype before = d.entries().size();

    QVERIFY(d.run(step));

    const QList<AuditEntry> entries = d.entries();
    QCOMPARE(entries.size(), before + 1);
    const AuditEntry &entry = entries.last();
    QCOMPARE(entry.action, action);
    QCOMPARE(entry.user, user);
    // The backup names the copy made.
    QCOMPARE(entry.subject,
             step == Step::BackUp ? d.backupFolder.filePath(QStringLiteral("copy.db")) : subject);
    QCOMPARE(entry.desk, desk.isEmpty() ? AuditTrail::localDesk() : desk);
    if (!details.isNull())
        QCOMPARE(entry.details, details);
    // The database's clock, never the desk's (which the test set to March 2026).
    const QDateTime at = QDateTime::fromString(entry.recordedAt, Qt::ISODateWithMs);
    QVERIFY2(at.isValid(), qPrintable(entry.recordedAt));
    QCOMPARE(at.timeSpec(), Qt::UTC);
    QVERIFY2(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 600, qPrintable(entry.recordedAt));
    // The trail names the pass, never the visitor.
    const VisitEntry visitor = sampleVisit();
    // Every entry is searched, including those from seed and prepare, for each of the visitor's
    // personal fields, ignoring case.
    for (const AuditEntry &any : entries) {
        const QString all =
            QStringList{any.desk, any.user, any.action, any.subject, any.details}.join(
                QLatin1Char('|'));
        for (const QString &personal : {visitor.firstName, visitor.lastName, visitor.company,
                                        visitor.telephone, visitor.address})
            QVERIFY2(!all.contains(personal, Qt::CaseInsensitive), qPrintable(all));
    }
    // verify() walks the whole chain: it must be intact and count every entry, the new one
    // included.
    const auto check = AuditTrail(d.db()).verify();
    QVERIFY2(check.ok(), qPrintable(check.error.text()));
    QVERIFY(check.value.intact());
    QCOMPARE(check.value.entries, before + 1);
}

void AuditTrailTest::failedCommitLeavesNoEntry_data()
{
    QTest::addColumn<Step>("step");
    // What the change would have changed, read before and after.
    QTest::addColumn<QString>("changed");
    QTest::newRow("pass issued") << Step::IssuePass
                                 << QStringLiteral("select count(*) from visitor_information");
    QTest::newRow("time out")
        << Step::TimeOutTyped
        << QStringLiteral("select count(*) from visitor_information where timeout is not null");
    QTest::newRow("failed login") << Step::LoginWrongPassword
                                  << QStringLiteral("select count(*) from kest_login_failure");
    QTest::newRow("desk user created")
        << Step::CreateUser << QStringLiteral("select count(*) from login");
    QTest::newRow("desk user changed")
        << Step::ChangeUser
        << QStringLiteral("select user_pwd from login where user_name = 'Guard'");
    QTest::newRow("desk user deleted")
        << Step::DeleteUser << QStringLiteral("select count(*) from login");
    QTest::newRow("employee changed")
        << Step::ChangeEmployee
        << QStringLiteral("select first_name from empmast where emp_id = 'E1'");
    QTest::newRow("department created")
        << Step::CreateDepartment << QStringLiteral("select count(*) from dept_mast");
    QTest::newRow("items recorded")
        << Step::RecordItems << QStringLiteral("select count(*) from itemdetail");
    QTest::newRow("closed by desk")
        << Step::CloseByDesk << QStringLiteral("select count(*) from kest_pass_closed_by_desk");
    QTest::newRow("scanner path changed")
        << Step::ChangeScannerPath << QStringLiteral("select count(*) from scanner_path");
    QTest::newRow("old desk database imported")
        << Step::Import << QStringLiteral("select count(*) from visitor_information");
    QTest::newRow("slip reprinted")
        << Step::ReprintSlip << QStringLiteral("select count(*) from kest_pass_print");
    QTest::newRow("pass voided") << Step::VoidPass
                                 << QStringLiteral("select count(*) from kest_pass_void");
    QTest::newRow("watch list entry added")
        << Step::AddToWatchList << QStringLiteral("select count(*) from kest_watch_list");
    QTest::newRow("retention set")
        << Step::SetRetention << QStringLiteral("select count(*) from kest_site_setting");
    QTest::newRow("old visits anonymised")
        << Step::Anonymise
        << QStringLiteral("select count(*) from visitor_information where first_name = 'Priya'");
    // Kept in the desk's settings file: not written when its entry cannot be recorded.
    QTest::newRow("mail account changed")
        << Step::ChangeMailAccount << QStringLiteral("select count(*) from kest_audit");
}

void AuditTrailTest::failedCommitLeavesNoEntry()
{
    QFETCH(Step, step);
    QFETCH(QString, changed);
    AuditDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QVERIFY(d.seed());
    QVERIFY(PassCode::ofDatabase(d.db()).ok()); // the site's key, made before the commits fail
    const qsizetype before = d.entries().size();
    // Read before the commit failure is installed, as the value the failed step must leave in
    // place.
    const QVariant unchanged = d.desk.database.scalar(changed);
    // Installed after seed and the pass code key, so those committed normally.
    QVERIFY(failEveryCommit(d.desk.database));

    const MailSettings mailBefore = MailSettings::read(d.desk.settings);
    // Each listed step writes an audit entry, so its commit fails and run() returns false.
    QVERIFY(!d.run(step));

    QCOMPARE(d.entries().size(), before);
    QCOMPARE(d.desk.database.scalar(changed), unchanged);
    // Checked on every row; only the mail step touches the settings file.
    QCOMPARE(MailSettings::read(d.desk.settings).smtpUrl, mailBefore.smtpUrl);
    const auto check = AuditTrail(d.db()).verify();
    QVERIFY(check.ok() && check.value.intact());
}

void AuditTrailTest::entryOnlyWithItsChange()
{
    AuditDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    QSqlQuery query(d.db());
    // append() writes with the caller's query and fails when no transaction is open, so an entry
    // cannot be committed on its own.
    const DbStatus alone =
        AuditTrail(d.db()).append(query, {QStringLiteral("GUARD1"), AuditAction::Login, {}, {}});
    QVERIFY(alone.failed());
    QCOMPARE(d.entries().size(), 0);

    // Rolled back with its change.
    {
        // No commit is called before tx leaves the block, so the zero count below shows the
        // rollback took the appended entry with it.
        Transaction tx(d.db());
        QVERIFY(tx.begin());
        QVERIFY(AuditTrail(d.db())
                    .append(query, {QStringLiteral("GUARD1"), AuditAction::Login, {}, {}})
                    .ok());
    }
    QCOMPARE(d.entries().size(), 0);
}

void AuditTrailTest::verifyFindsTheEntryTamperedWith_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<AuditCheck::Fault>("fault");
    QTest::addColumn<qint64>("seq");
    using F = AuditCheck::Fault;
    // Builds a made-up row with the given sequence number and previous hash, and an entry hash of
    // 64 'e' characters that does not come from the row's contents.
    const auto insert = [](int seq, const char *previous) {
        return QStringLiteral(
                   "insert into kest_audit (seq, recorded_at, desk, user_name, action, subject, "
                   "details, prev_hash, entry_hash) values (%1, '2026-03-02T09:00:00.000Z', "
                   "'front', 'CHIEF', 'user deleted', 'GUARD', '', '%2', '%3')")
            .arg(seq)
            .arg(QLatin1String(previous), QString(64, QLatin1Char('e')));
    };
    // No edits: no fault, and sequence number 0.
    QTest::newRow("untouched") << QStringList() << F::None << qint64(0);
    // Editing a field of entry 3 is reported as Changed at 3; the user and time rows do the same
    // for entries 2 and 5.
    QTest::newRow("details edited")
        << QStringList{QStringLiteral("update kest_audit set details = 'edited' where seq = 3")}
        << F::Changed << qint64(3);
    QTest::newRow("user edited") << QStringList{QStringLiteral(
        "update kest_audit set user_name = 'CHIEF' where seq = 2")}
                                 << F::Changed << qint64(2);
    QTest::newRow("time edited") << QStringList{QStringLiteral(
        "update kest_audit set recorded_at = "
        "'2026-01-01T00:00:00.000Z' where seq = 5")}
                                 << F::Changed << qint64(5);
    // Entry 3's previous hash now points at entry 1, so entry 3 no longer follows entry 2 and is
    // reported as Inserted at 3 rather than Changed.
    QTest::newRow("hash of the previous entry edited") << QStringList{QStringLiteral(
        "update kest_audit set prev_hash = (select entry_hash from kest_audit where seq = "
        "1) where seq = 3")} << F::Inserted << qint64(3);
    // A deletion is reported at the missing sequence number, the first entry included.
    QTest::newRow("entry deleted")
        << QStringList{QStringLiteral("delete from kest_audit where seq = 3")} << F::Removed
        << qint64(3);
    QTest::newRow("first entry deleted")
        << QStringList{QStringLiteral("delete from kest_audit where seq = 1")} << F::Removed
        << qint64(1);
    // Five entries are recorded, so a made-up sixth comes at the end.
    QTest::newRow("entry inserted at the end")
        << QStringList{insert(6, "0000")} << F::Inserted << qint64(6);
    // A row at 0 comes before the first real entry and is reported there.
    QTest::newRow("entry inserted before the first")
        << QStringList{insert(0, "0000")} << F::Inserted << qint64(0);
    // Deleting entry 4 and putting a made-up one in its place is reported as Inserted at 4, not
    // Removed.
    QTest::newRow("entry deleted and another put in its place")
        << QStringList{QStringLiteral("delete from kest_audit where seq = 4"), insert(4, "0000")}
        << F::Inserted << qint64(4);
}

void AuditTrailTest::verifyFindsTheEntryTamperedWith()
{
    QFETCH(QStringList, statements);
    QFETCH(AuditCheck::Fault, fault);
    QFETCH(qint64, seq);
    AuditDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    const AuditTrail trail(d.db(), kFrontDesk);
    // Five logins on a fresh desk give entries 1 to 5, the sequence numbers the data rows refer
    // to.
    for (int i = 1; i <= 5; ++i) {
        const QString user = QStringLiteral("USER%1").arg(i);
        QVERIFY(trail.record({user, AuditAction::Login, user, {}}).ok());
    }
    // As the table's owner at a psql prompt would, past the server's refusal.
    if (d.desk.database.backend() == Backend::PostgreSQL)
        KEST_VERIFY_SQL(d.desk.database,
                        QStringLiteral("alter table kest_audit disable trigger user"));
    for (const QString &statement : std::as_const(statements))
        KEST_VERIFY_SQL(d.desk.database, statement);

    const auto check = trail.verify();
    QVERIFY2(check.ok(), qPrintable(check.error.text()));
    QCOMPARE(check.value.fault, fault);
    QCOMPARE(check.value.seq, seq);
}

void AuditTrailTest::verifyFindsWhatTheShellChanged()
{
    QFETCH(QStringList, statements);
    QFETCH(AuditCheck::Fault, fault);
    QFETCH(qint64, seq);
    AuditDesk d;
    QVERIFY2(d.desk.database.ok(), qPrintable(d.desk.database.error()));
    const AuditTrail trail(d.db(), kFrontDesk);
    for (int i = 1; i <= 5; ++i) {
        const QString user = QStringLiteral("USER%1").arg(i);
        QVERIFY(trail.record({user, AuditAction::Login, user, {}}).ok());
    }

    // The database's own shell, outside the program: on PostgreSQL as the table's owner, who
    // can switch the server's refusal off.
    QStringList script;
    const bool postgres = d.desk.database.backend() == Backend::PostgreSQL;
    // disable trigger user switches off the table's user-defined triggers, the server's refusal
    // among them.
    if (postgres)
        script << QStringLiteral("alter table kest_audit disable trigger user");
    script << statements;
    QProcess shell;
    // psql runs with -X to skip the user's start-up file and stops at the first error with
    // ON_ERROR_STOP=1; sqlite3 does so with -bail. Either way a failed statement gives a nonzero
    // exit code. With no statements sqlite3 is given select 1 to run.
    if (postgres)
        shell.start(QStringLiteral("psql"),
                    {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), d.desk.database.location(),
                     QStringLiteral("-c"), script.join(QStringLiteral(";\n"))});
    else
        shell.start(
            QStringLiteral("sqlite3"),
            {QStringLiteral("-bail"), d.desk.database.location(),
             script.isEmpty() ? QStringLiteral("select 1") : script.join(QStringLiteral(";\n"))});
    // Waits up to 60 seconds; on failure the process error text is shown.
    QVERIFY2(shell.waitForFinished(60000), qPrintable(shell.errorString()));
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
             shell.readAllStandardError().constData());

    const auto check = trail.verify();
    QVERIFY2(check.ok(), qPrintable(check.error.text()));
    QCOMPARE(check.value.fault, fault);
    QCOMPARE(check.value.seq, seq);
}

void AuditTrailTest::serverRefusesChangesToEntries()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // SQLite has no server to refuse, so the test runs only on PostgreSQL.
    if (database.backend() != Backend::PostgreSQL)
        QSKIP("a SQLite file has no server to refuse: the chain alone shows a change");
    QVERIFY(AuditTrail(database.db())
                .record({QStringLiteral("CHIEF"), AuditAction::Login, {}, {}})
                .ok());
    QSqlQuery query(database.db());
    // Update, delete and truncate must each be refused, and afterwards the single entry still
    // verifies.
    QVERIFY(!query.exec(QStringLiteral("update kest_audit set details = 'edited'")));
    QVERIFY(!query.exec(QStringLiteral("delete from kest_audit")));
    QVERIFY(!query.exec(QStringLiteral("truncate kest_audit")));
    const auto check = AuditTrail(database.db()).verify();
    QVERIFY(check.ok() && check.value.intact());
    QCOMPARE(check.value.entries, 1);
}

void AuditTrailTest::desksAppendingAtOnceKeepOneChain()
{
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    constexpr int kDesks = 4;
    constexpr int kPasses = 25;
    // Atomic because every thread increments it.
    std::atomic<int> failures = 0;
    std::vector<std::thread> desks;
    for (int desk = 0; desk < kDesks; ++desk) {
        // desk is captured by value so each thread keeps its own index; everything else by
        // reference.
        desks.emplace_back([&, desk] {
            // Each desk on a connection of its own, as separate programs would be.
            const QString name = QStringLiteral("desk%1").arg(desk);
            {
                // Each thread opens its own named connection, since Qt allows a connection to be
                // used only from the thread that created it.
                const Database::Opened opened =
                    Database::open(DatabaseLocation::parse(database.location()), name);
                if (!opened.ok()) {
                    ++failures;
                    return;
                }
                // Entries from this thread are recorded under DESK0, DESK1 and so on.
                const VisitStore store(opened.db, name.toUpper());
                // Passes, which take turns for their numbers anyway, and logoffs, which
                // change nothing else.
                for (int pass = 0; pass < kPasses; ++pass) {
                    // Two entries per iteration: one pass issued and one logoff.
                    if (!store.issue(sampleVisit()).ok()
                        || !LoginGate::recordLogoff(opened.db, name, name).ok())
                        ++failures;
                }
            }
            // Outside the block, so opened and store, which hold the connection, are gone before
            // it is removed.
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (std::thread &desk : desks)
        desk.join();
    QCOMPARE(failures.load(), 0);

    const auto check = AuditTrail(database.db()).verify();
    QVERIFY2(check.ok(), qPrintable(check.error.text()));
    QVERIFY(check.value.intact());
    // Two entries for each of 25 passes on each of 4 desks gives 200 entries in one unbroken
    // chain.
    QCOMPARE(check.value.entries, 2 * kDesks * kPasses);
    // One entry for each pass, in the order the passes were numbered.
    const QList<QStringList> subjects = database.rows(
        QStringLiteral("select subject from kest_audit where action = 'pass issued' order by seq"));
    // 4 desks with 25 passes each give 100 pass entries.
    QCOMPARE(subjects.size(), kDesks * kPasses);
    // In sequence order the subjects must run 1 to 100 with no gap or repeat, so passes were
    // numbered in the order their entries joined the chain.
    for (int i = 0; i < subjects.size(); ++i)
        QCOMPARE(subjects.at(i).value(0), QString::number(i + 1));
}

QTEST_GUILESS_MAIN(AuditTrailTest)
#include "tst_audittrail.moc"
