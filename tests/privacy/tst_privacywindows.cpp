// The watch list and retention driven through the windows: the watch-list window's entries,
// "Gate Pass" warning about and refusing a listed visitor, and the administrator's retention
// commands.
#include "app/MainWindow.h"
#include "audit/AuditTrail.h"
#include "data/Values.h"
#include "desk/Titles.h"
#include "privacy/Retention.h"
#include "privacy/RetentionCommands.h"
#include "privacy/WatchListWindow.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "support/Keyboard.h"
#include "support/TestDesk.h"
#include "visitors/GatePassWindow.h"
#include "visitors/PassCode.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSetting.h"
#include "visitors/VisitorEntryPanel.h"
#include "visitors/VisitorFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// The administrator account's password, created in GateDesk; only this password lets a refused
// visitor through.
const QString kChiefPassword = QStringLiteral("Chief-2026");
// The watch-list note; the warning and refusal texts embed it verbatim between their fixed lines.
const QString kNote = QStringLiteral("Banned after the incident of 3 January: call security");

// Action names of all audit entries in the order entries() gives them; the comparisons below take
// that order to be the order of recording.
QStringList actionsRecorded(const QSqlDatabase &db)
{
    QStringList all;
    for (const AuditEntry &entry : AuditTrail(db).entries().value)
        all << entry.action;
    return all;
}

void typeInto(QWidget *field, const QString &text)
{
    // Clicked first so the field has focus; the text then arrives as key events, as a user would
    // type it, not through setText.
    clickInto(field);
    typeKeys(field, text);
}

// The visitor entry panel with a visitor on the watch list.
struct GateDesk
{
    // Declared before panel so it is built first; panel is constructed from desk.ctx, and members
    // are initialised in declaration order.
    TestDesk desk;
    VisitorEntryPanel panel{desk.ctx};

    explicit GateDesk(WatchLevel level)
    {
        seedStaff(desk.database);
        UserAccounts accounts(desk.ctx.db, scrambleKey(desk.settings));
        // The administrator account must exist for the refusal test to check a password against
        // it.
        QVERIFY(accounts.createUser(kAdministrator, kChiefPassword).ok());
        // The gate is worked by the desk user GUARD1, so overrides are audited under that name.
        desk.ctx.session = Session{true, QStringLiteral("GUARD1")};
        WatchListEntry entry;
        entry.firstName = QStringLiteral("Priya");
        // Stored with an accent and in mixed case while fillVisit types PRIYA and Menon; the
        // warnings below still fire, so the watch-list match ignores case and this accent.
        entry.lastName = QStringLiteral("Ménon");
        entry.note = kNote;
        entry.level = level;
        // The entry is dated by the test clock's day.
        QVERIFY(WatchListStore(desk.ctx.db, kAdministrator).add(entry, desk.clock.today()).ok());
        panel.prepareAtStartUp();
        panel.show();
        QApplication::setActiveWindow(&panel);
        // The panel must be the active window before any key events are sent, or typeInto's keys
        // would not reach its fields.
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }
    template<typename T = QLineEdit>
    T *field(const char *name) const
    {
        // Null when no child has this name and type; the default type covers the plain text
        // fields.
        return panel.findChild<T *>(QString::fromLatin1(name));
    }
    void fillVisit() const
    {
        // Typed as the desk types them: the names as the visitor spells them.
        typeInto(field("txtVisitorFirstName"), QStringLiteral("PRIYA"));
        typeInto(field("txtVisitorLastName"), QStringLiteral("Menon"));
        // Apart from the two names, the fields are set directly, without key events.
        field("txtCompany")->setText(QStringLiteral("Sunrise Traders"));
        field("txtcontact")->setText(QStringLiteral("04842345678"));
        field<QPlainTextEdit>("txtAddr")->setPlainText(QStringLiteral("12 Lake Road, Kochi"));
        field("txtVisitorcardno")->setText(QStringLiteral("0001"));
        field<QComboBox>("txtpurpose")
            ->setCurrentIndex(field<QComboBox>("txtpurpose")->findText(QStringLiteral("Official")));
        // The host employee Ravi Kumar Nair of FIN is given in full by hand: id E1, mail and
        // department name.
        field<QComboBox>("txtDeptName")->setEditText(QStringLiteral("FIN"));
        field<QComboBox>("txtEmpFirst")->setEditText(QStringLiteral("Ravi"));
        field<QComboBox>("txtEmpMiddle")->setEditText(QStringLiteral("Kumar"));
        field<QComboBox>("txtEmpLast")->setEditText(QStringLiteral("Nair"));
        field("txtEmail")->setText(QStringLiteral("ravi.nair@example.com"));
        field("txtDept")->setText(QStringLiteral("Finance"));
        field("txtEmpID")->setText(QStringLiteral("E1"));
    }
    void pressGatePass() const
    {
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdVisitorGatepassEntry")),
                          Qt::LeftButton);
    }
    int visits() const
    {
        // Each issued pass adds one row here, so 0 means no pass was issued.
        return desk.database.scalar(QStringLiteral("select count(*) from visitor_information"))
            .toInt();
    }
};

} // namespace

class PrivacyWindowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void watchListWindowAddsChangesAndRemoves();
    void aWarningIsConfirmedBeforeThePass();
    void aRefusalNeedsTheAdministratorsPassword();
    void retentionIsSetAndOldVisitsAnonymised();
    void anAdministratorsSessionAnonymisesOldVisits();
    void provisionalPassesAreAllowedByTheAdministratorAndKeptOnTheDesk();
};

void PrivacyWindowsTest::watchListWindowAddsChangesAndRemoves()
{
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    // The window is driven as the administrator, whose name appears in the grid's added-by column.
    desk.ctx.session = Session{true, kAdministrator};
    WatchListWindow window(desk.ctx);
    window.reload();
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto field = [&](const char *name) {
        return window.findChild<QLineEdit *>(QString::fromLatin1(name));
    };
    const auto button = [&](const char *name) {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    };
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("grdWatchList"));
    QVERIFY(grid);
    // Change stays disabled until an entry is chosen.
    QVERIFY(!button("cmdWatchChange")->isEnabled());

    // A name missing: said so, nothing stored.
    typeInto(field("txtWatchFirstName"), QStringLiteral("José"));
    QTest::mouseClick(button("cmdWatchAdd"), Qt::LeftButton);
    QCOMPARE(desk.messenger.lastText(),
             QStringLiteral("Enter the first and last name of the person to watch for."));
    QCOMPARE(grid->rowCount(), 0);

    // With the last name now given, the add below succeeds.
    typeInto(field("txtWatchLastName"), QStringLiteral("García"));
    pressTab(field("txtWatchLastName"));
    // Tab moves focus from the last name to the company field; the keys go to the window and land
    // there, as the grid's Acme shows.
    typeKeys(&window, QStringLiteral("Acme"));
    typeInto(field("txtWatchNote"), QStringLiteral("Escort at all times"));
    auto *level = window.findChild<QComboBox *>(QStringLiteral("cboWatchLevel"));
    clickInto(level);
    // One Down key from the starting level selects refuse.
    pressKey(level, Qt::Key_Down);
    QCOMPARE(level->currentText(), QStringLiteral("refuse"));
    QTest::mouseClick(button("cmdWatchAdd"), Qt::LeftButton);

    QCOMPARE(grid->rowCount(), 1);
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells << grid->item(0, column)->text();
    // Columns: first name, last name, company, level, an empty until, note, added by, and the test
    // clock's day as the grid formats it.
    QCOMPARE(
        cells,
        (QStringList{QStringLiteral("José"), QStringLiteral("García"), QStringLiteral("Acme"),
                     QStringLiteral("refuse"), QString(), QStringLiteral("Escort at all times"),
                     kAdministrator, QStringLiteral("02-03-2026")}));
    // The new entry is the one chosen: its fields show it, ready to change.
    QVERIFY(button("cmdWatchChange")->isEnabled());
    QCOMPARE(field("txtWatchCompany")->text(), QStringLiteral("Acme"));

    // Change: the note and an end date.
    clickInto(field("txtWatchNote"));
    // Ctrl+A selects the whole note so the typed text replaces it rather than appending.
    pressKey(&window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(&window, QStringLiteral("Escort only"));
    // Ticking the until box with no date changed stores the test clock's day as the end date,
    // which column 4 then shows.
    QTest::mouseClick(window.findChild<QCheckBox *>(QStringLiteral("chkWatchUntil")),
                      Qt::LeftButton);
    QTest::mouseClick(button("cmdWatchChange"), Qt::LeftButton);
    const auto stored = WatchListStore(desk.ctx.db).entries().value;
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).note, QStringLiteral("Escort only"));
    QCOMPARE(stored.at(0).until, desk.clock.today());
    QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("02-03-2026"));

    // Remove, after No and then Yes.
    desk.messenger.answers = {false, true};
    QTest::mouseClick(button("cmdWatchRemove"), Qt::LeftButton);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(desk.messenger.lastText(), QStringLiteral("Remove José García from the watch list?"));
    QTest::mouseClick(button("cmdWatchRemove"), Qt::LeftButton);
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(WatchListStore(desk.ctx.db).entries().value.isEmpty());
    // Exactly three actions: neither the refused add nor the answered No recorded anything.
    QCOMPARE(actionsRecorded(desk.ctx.db),
             (QStringList{auditActionName(AuditAction::WatchListAdded),
                          auditActionName(AuditAction::WatchListChanged),
                          auditActionName(AuditAction::WatchListRemoved)}));
}

void PrivacyWindowsTest::aWarningIsConfirmedBeforeThePass()
{
    GateDesk d(WatchLevel::Warn);
    d.fillVisit();
    // No: nothing stored, no number taken, the entry kept.
    d.desk.messenger.answers = {false};
    // The warning is a question box with a warning icon under the application title; answering No
    // issues nothing.
    d.pressGatePass();
    const RecordingMessenger::Shown warning = d.desk.messenger.last();
    QVERIFY(warning.question);
    QCOMPARE(warning.icon, MessageIcon::Warning);
    QCOMPARE(warning.title, kTitleVersion);
    QCOMPARE(warning.text,
             QStringLiteral("PRIYA Menon is on the watch list:\n\n") + kNote
                 + QStringLiteral("\n\nIssue the gate pass all the same?"));
    QCOMPARE(d.visits(), 0);
    QCOMPARE(d.field("txtVisitorFirstName")->text(), QStringLiteral("PRIYA"));
    // No slip window exists yet, since no pass was issued.
    QVERIFY(!d.panel.slipWindow());

    // Yes, then No to the items: the pass, with the override recorded under its number.
    d.desk.messenger.answers = {true, false};
    // The second queued answer, No, goes to the question that follows the warning.
    d.pressGatePass();
    QCOMPARE(d.visits(), 1);
    QVERIFY(d.panel.slipWindow() && d.panel.slipWindow()->isVisible());
    const QList<AuditEntry> entries = AuditTrail(d.desk.ctx.db).entries().value;
    QCOMPARE(entries.constLast().action, auditActionName(AuditAction::WatchListOverridden));
    // The override is recorded under the new pass's number, 1 for the first visit in the table.
    QCOMPARE(entries.constLast().subject, QStringLiteral("1"));
    QCOMPARE(entries.constLast().user, QStringLiteral("GUARD1"));
}

void PrivacyWindowsTest::aRefusalNeedsTheAdministratorsPassword()
{
    GateDesk d(WatchLevel::Refuse);
    d.fillVisit();
    // Cancel, then a wrong password: no pass.
    d.desk.messenger.passwords = {std::nullopt, QStringLiteral("gate1")};
    d.pressGatePass();
    const RecordingMessenger::Shown box = d.desk.messenger.last();
    QVERIFY(box.password);
    QCOMPARE(box.text,
             QStringLiteral("PRIYA Menon is on the watch list:\n\n") + kNote
                 + QStringLiteral("\n\nNo gate pass is issued without the "
                                  "administrator's password:"));
    QCOMPARE(d.visits(), 0);
    // The second press uses gate1, which is refused with a critical message and no visit.
    d.pressGatePass();
    QCOMPARE(d.desk.messenger.last().text,
             QStringLiteral("That is not the administrator's password: no gate pass is issued."));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Critical);
    QCOMPARE(d.visits(), 0);
    // A wrong administrator password is audited as a failed login.
    QVERIFY(actionsRecorded(d.desk.ctx.db).contains(auditActionName(AuditAction::LoginFailed)));

    // The administrator's password: the pass.
    d.desk.messenger.passwords = {kChiefPassword};
    // After the right password the question that follows is answered No, as in the warning test.
    d.desk.messenger.answers = {false};
    d.pressGatePass();
    QCOMPARE(d.visits(), 1);
    const QList<AuditEntry> entries = AuditTrail(d.desk.ctx.db).entries().value;
    QCOMPARE(entries.constLast().action, auditActionName(AuditAction::WatchListOverridden));
    // The details name the watch-list entry, its level and how the refusal was overridden.
    QCOMPARE(entries.constLast().details,
             QStringLiteral("watch list entry 1, refuse, the administrator's password given"));
}

void PrivacyWindowsTest::retentionIsSetAndOldVisitsAnonymised()
{
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    MainWindow window(desk.ctx);
    // startUp and then onLoggedIn with an administrator session bring the main window to the state
    // in which its admin actions are triggered below.
    window.startUp();
    desk.ctx.session = Session{true, kAdministrator};
    window.onLoggedIn();
    VisitEntry visit = VisitEntry{QStringLiteral("Priya"),   QString(),
                                  QStringLiteral("Menon"),   QStringLiteral("12 Lake Road"),
                                  QStringLiteral("Sunrise"), QStringLiteral("0484"),
                                  QStringLiteral("E1"),      QStringLiteral("Official"),
                                  QDate(2025, 1, 10),        QTime(9, 0)};
    // Two visits: one with an old meeting date and one on the test clock's day; only the first is
    // old enough to be made anonymous.
    QVERIFY(VisitStore(desk.ctx.db, kAdministrator).issue(visit).ok());
    visit.meetingDate = desk.clock.today();
    QVERIFY(VisitStore(desk.ctx.db, kAdministrator).issue(visit).ok());

    // Without retention, the command says how to set it.
    desk.messenger.clear();
    window.action(QStringLiteral("AdminAnonymiseOldVisits"))->trigger();
    QCOMPARE(desk.messenger.lastText(),
             QStringLiteral("No retention is set. Set the days first (Admin > Retention...)."));

    // Retention...: 90 typed into its box, then Enter.
    bool typed = false;
    // trigger blocks inside the dialog's modal loop, so the typing is queued to run once that loop
    // is active; typed stays false if no RetentionDialog was the active modal widget.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<RetentionDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The days box starts empty while no retention is set.
        QCOMPARE(dialog->daysField()->text(), QString());
        clickInto(dialog->daysField());
        typeKeys(dialog, QStringLiteral("90"));
        pressEnter(dialog);
        typed = true;
    });
    window.action(QStringLiteral("AdminRetention"))->trigger();
    QVERIFY(typed);
    QCOMPARE(RetentionSetting(desk.ctx.db).days().value, std::optional<int>(90));

    // Yes to the confirmation question.
    desk.messenger.answers = {true};
    window.action(QStringLiteral("AdminAnonymiseOldVisits"))->trigger();
    const QStringList shown = desk.messenger.texts();
    // Three texts are shown; the second is the confirmation, whose cutoff is the test clock's day
    // less the 90 days, and the third reports the count.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1),
             QStringLiteral("Make the visits before 02-12-2025 anonymous? Their "
                            "visitors' names, company, address and telephone are "
                            "replaced for good."));
    QCOMPARE(shown.at(2), QStringLiteral("Visits older than 90 days made anonymous: 1."));
    // Ordered by pass number: the old visit's name is replaced by the anonymiser's mark, today's
    // keeps Priya.
    QCOMPARE(desk.database.rows(QStringLiteral(
                 "select first_name from visitor_information order by gatepass_num")),
             (QList<QStringList>{{VisitAnonymiser::kMark}, {QStringLiteral("Priya")}}));
    QStringList actions = actionsRecorded(desk.ctx.db);
    // The retention change and the anonymising are the last two actions recorded, in that order.
    QCOMPARE(actions.mid(actions.size() - 2),
             (QStringList{auditActionName(AuditAction::SettingsChanged),
                          auditActionName(AuditAction::Anonymised)}));
}

void PrivacyWindowsTest::anAdministratorsSessionAnonymisesOldVisits()
{
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    MainWindow window(desk.ctx);
    window.startUp();
    // Thirty days of retention are set straight through the setting, not the window.
    QVERIFY(RetentionSetting(desk.ctx.db, kAdministrator).setDays(30).ok());
    const VisitEntry old{QStringLiteral("Priya"), QString(),
                         QStringLiteral("Menon"), QStringLiteral("Kochi"),
                         QStringLiteral("S"),     QStringLiteral("0484"),
                         QStringLiteral("E1"),    QStringLiteral("Official"),
                         QDate(2025, 1, 10),      QTime(9, 0)};
    QVERIFY(VisitStore(desk.ctx.db, kAdministrator).issue(old).ok());
    const auto firstName = [&] {
        return desk.database.scalar(QStringLiteral("select first_name from visitor_information"))
            .toString();
    };

    // A desk user's session leaves the visits alone.
    desk.ctx.session = Session{true, QStringLiteral("GUARD1")};
    window.onLoggedIn();
    QCOMPARE(firstName(), QStringLiteral("Priya"));

    desk.ctx.session = Session{true, kAdministrator};
    // An administrator's login anonymises the old visit and reports the count.
    window.onLoggedIn();
    QCOMPARE(firstName(), VisitAnonymiser::kMark);
    QCOMPARE(desk.messenger.lastText(),
             QStringLiteral("Visits older than 30 days made anonymous: 1."));
    // The next session finds nothing to do and says nothing.
    desk.messenger.clear();
    // Nothing old is left, so this login shows no message at all.
    window.onLoggedIn();
    QVERIFY(desk.messenger.shown.isEmpty());
}

void PrivacyWindowsTest::provisionalPassesAreAllowedByTheAdministratorAndKeptOnTheDesk()
{
    TestDesk desk;
    QVERIFY2(desk.database.ok(), qPrintable(desk.database.error()));
    const QString path = ProvisionalJournal::defaultPath();
    // Removed before the run so the check below starts with no file, and removed again at the end.
    QFile::remove(path);
    const auto cachedOnDesk = [&]() -> std::optional<CachedSite> {
        ProvisionalJournal journal(path, QStringLiteral("front-desk"));
        // A non-empty result from open() counts as failure and gives nullopt.
        if (!journal.open().isEmpty())
            return std::nullopt;
        return journal.cachedSite().value;
    };
    MainWindow window(desk.ctx);
    window.startUp();
    desk.ctx.session = Session{true, kAdministrator};
    window.onLoggedIn();
    // Off unless turned on; a desk of such a site keeps no file for it.
    QVERIFY(!QFile::exists(path));

    desk.messenger.answers = {true};
    // The command asks a question saying passes are not allowed now; answering Yes allows them.
    window.action(QStringLiteral("AdminProvisionalPasses"))->trigger();
    QVERIFY(desk.messenger.lastText().contains(QStringLiteral("are not allowed now")));
    // The database setting and the desk's cached copy both show the new state, and the cached key
    // has PassCode::kSecretBytes bytes.
    QCOMPARE(ProvisionalSetting(desk.ctx.db).allowed().value, true);
    auto cached = cachedOnDesk();
    QVERIFY(cached.has_value());
    QVERIFY(cached->allowed);
    QCOMPARE(cached->codeKey.size(), PassCode::kSecretBytes);
    // The user bits are masked out because Qt reports them for the current user; what remains must
    // be owner read and write only, with no group or other access.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);

    // Turned off again: the desk's copy follows at once.
    desk.messenger.answers = {false};
    // Answering No to the same command turns them off; the file stays but its copy says not
    // allowed.
    window.action(QStringLiteral("AdminProvisionalPasses"))->trigger();
    QVERIFY(desk.messenger.lastText().contains(QStringLiteral("are allowed now")));
    QCOMPARE(ProvisionalSetting(desk.ctx.db).allowed().value, false);
    cached = cachedOnDesk();
    QVERIFY(cached.has_value());
    QVERIFY(!cached->allowed);
    QStringList actions = actionsRecorded(desk.ctx.db);
    // Each of the two changes recorded one settings-changed action.
    QCOMPARE(actions.count(auditActionName(AuditAction::SettingsChanged)), 2);
    QFile::remove(path);
}

// A full application main, since these tests show and drive windows.
QTEST_MAIN(PrivacyWindowsTest)
#include "tst_privacywindows.moc"
