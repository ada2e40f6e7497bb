// Calendar invitations from the desk's mailbox, without a screen: what the reader finds in
// each shape calendar programs send, and what the desk stores, changes and cancels for it.
#include "CalendarFixtures.h"
#include "audit/AuditTrail.h"
#include "calendar/CalendarIntake.h"
#include "calendar/CalendarInvitation.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QFile>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registers the optional fault type so that QTest data columns, QFETCH and QTEST can carry it.
Q_DECLARE_METATYPE(std::optional<kest::CalendarFault>)

namespace {

// The day the reader and the intake treat as today, so which repeat days fall within the window
// never depends on the clock.
const QDate kToday(2026, 3, 2);
// How many days ahead of today a repeating event is expanded. The weekly row yields only its days
// inside this window.
constexpr int kDaysAhead = 14;
// The desk's own mailbox. The intake leaves it out of the visitors, even when an invitation writes
// it in other letter case.
const QString kDeskAddress = QStringLiteral("gatehall@desk.example");

// Same helper as in the audit tests: a brace list of UTF-8 literals as a QStringList.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// The zone passed to the reader for every file. The clock times expected in the rows below are in
// this zone.
QTimeZone deskZone() { return QTimeZone(QByteArrayLiteral("Asia/Kolkata")); }

// Reads one test invitation with the fixed zone, today and days ahead, so the same file always
// gives the same reading.
CalendarReading read(const QString &name)
{
    return readCalendarInvitation(invitation(name), deskZone(), kToday, kDaysAhead);
}

// "2026-03-04 14:30-15:30", or "2026-03-09" for a whole day.
QStringList daysOf(const CalendarInvitation &read)
{
    QStringList days;
    for (const CalendarDay &day : read.days) {
        QString text = day.date.toString(Qt::ISODate);
        // A day without a valid start time is a whole day and prints as the bare date, as the
        // whole-days row expects.
        if (day.from.isValid())
            text += QStringLiteral(" %1-%2").arg(day.from.toString(QStringLiteral("HH:mm")),
                                                 day.until.toString(QStringLiteral("HH:mm")));
        days << text;
    }
    return days;
}

// Prints each attendee as name followed by the address in angle brackets. The expected rows show
// the reader giving a nameless attendee its address as its name.
QStringList attendeesOf(const CalendarInvitation &read)
{
    QStringList attendees;
    for (const CalendarAttendee &attendee : read.attendees)
        attendees << attendee.name + QStringLiteral(" <") + attendee.email + QLatin1Char('>');
    return attendees;
}

// The UID shared by the request, update and cancellation files, which is what ties the three
// together as one meeting.
const QString kOutlookUid = QStringLiteral(
    "040000008200E00074C5B7101A82E00800000000D0A1B2C3D4E5F6010000000000000000100000007A1B2C3D4E5F");

} // namespace

class CalendarInvitationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readerFindsWhatTheInvitationAsks_data();
    void readerFindsWhatTheInvitationAsks();
    void malformedInvitationGivesOnlyItsReason_data();
    void malformedInvitationGivesOnlyItsReason();
    void messageWithoutCalendarIsNoInvitation();
    void invitationsBecomeExpectedVisits_data();
    void invitationsBecomeExpectedVisits();
    void acceptedUnknownOrganizerTakesTheChosenHost();
    void refusedVisitorStoresNothingOfTheInvitation();
    void updateLeavesTheDaysGoneByToTheNoShows();
    void visitorNamesFromNameOrAddress_data();
    void visitorNamesFromNameOrAddress();
};

// One row per invitation shape. Each row gives whether it cancels, its UID, sequence, organizer as
// written, attendees as read, the days produced and the summary.
void CalendarInvitationTest::readerFindsWhatTheInvitationAsks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("organizer");
    QTest::addColumn<QStringList>("attendees");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QString>("summary");

    // The reader returns the same attendees for the request, update and cancellation. The desk and
    // the organizer's colleague are included here, and the intake filters them out later.
    const QStringList outlookPeople = {
        QStringLiteral("Priya Menon <priya@acme.example>"),
        QStringLiteral("Front Desk <gatehall@desk.example>"),
        QStringLiteral("Sunita Iyer <sunita.iyer@office.example>")}; // the room is no person
    // The request has sequence 0. The update raises it to 1 and moves the meeting, and the
    // cancellation raises it to 2 and keeps the moved day. The organizer keeps the letter case it
    // was written in.
    QTest::newRow("alternative part, base64, TZID with VTIMEZONE")
        << "alternative-tzid-request.eml" << false << kOutlookUid << 0 << "Anil.Rao@office.example"
        << outlookPeople << texts({"2026-03-04 14:30-15:30"}) << "Quarterly review";
    QTest::newRow("update with a higher sequence")
        << "alternative-tzid-update.eml" << false << kOutlookUid << 1 << "Anil.Rao@office.example"
        << outlookPeople << texts({"2026-03-05 15:30-17:00"}) << "Quarterly review";
    QTest::newRow("cancellation") << "alternative-tzid-cancel.eml" << true << kOutlookUid << 2
                                  << "Anil.Rao@office.example" << outlookPeople
                                  << texts({"2026-03-05 15:30-17:00"}) << "Quarterly review";
    // Attendees come in invitation order, including the organizer and the desk. A nameless one
    // gets its address as name, and "Last, First Middle" is kept as written at this stage.
    QTest::newRow("alternative part, quoted-printable, UTC")
        << "web-utc-qp.eml" << false << "7kukuqrfedlm2f9t0c5u3m3h6o@webcalendar.example" << 0
        << "sunita.iyer@office.example"
        << texts({"Sunita Iyer <sunita.iyer@office.example>",
                  "ravi.kumar@globex.example <ravi.kumar@globex.example>",
                  "Kumar, Lakshmi Devi <lakshmi@globex.example>",
                  "gatehall@desk.example <gatehall@desk.example>"})
        << texts({"2026-03-05 14:00-15:00"}) << QStringLiteral("Site visit – Globex");
    // The reader keeps the desk's address in the mixed case the file uses. Matching it against the
    // desk is left to the intake.
    QTest::newRow(".ics attachment, base64, floating time")
        << "attachment-floating.eml" << false << "5E7B2C1A-9F3D-4C2B-8A61-0D5E7F9A1B23" << 0
        << "anil.rao@office.example"
        << texts({"Meera Nair <meera.nair@mail.example>", "Gate Hall <GateHall@Desk.Example>"})
        << texts({"2026-03-06 09:30-10:30"}) << "Interview";
    // A weekly event expanded from today to the end of the days-ahead window. It gives five days,
    // with the excluded date missing from the weekly run.
    QTest::newRow("weekly with an EXDATE, within the days ahead")
        << "recurring-exdate.eml" << false << "0A9C3E51-1F4B-4E77-9D3A-6B2E8C7D5F10" << 0
        << "anil.rao@office.example"
        << texts({"Vikram Shah <vikram@audit.example>", "Gate Hall <gatehall@desk.example>"})
        << texts({"2026-03-02 13:30-14:30", "2026-03-06 13:30-14:30", "2026-03-09 13:30-14:30",
                  "2026-03-11 13:30-14:30", "2026-03-13 13:30-14:30"})
        << "Audit fieldwork";
    // An all-day event over two dates gives one whole-day entry per date, with no times.
    QTest::newRow("whole days") << "attachment-all-day.eml" << false
                                << "allday-2026-03-09@desktop.example" << 0
                                << "anil.rao@office.example"
                                << texts({"Joseph Thomas Kurian <joseph@train.example>"})
                                << texts({"2026-03-09", "2026-03-10"}) << "Training days";
    // Reading does not care whether the organizer is an employee. That check is made only when the
    // intake applies the invitation.
    QTest::newRow("unknown organizer is read all the same")
        << "unknown-organizer.eml" << false << "stranger-1@elsewhere.example" << 0
        << "someone@elsewhere.example"
        << texts({"Asha Pillai <asha@elsewhere.example>", "Gate Hall <gatehall@desk.example>"})
        << texts({"2026-03-04 10:30-11:30"}) << "Sales call";
}

// Each QTEST compares a found value with the current row's column of that name.
void CalendarInvitationTest::readerFindsWhatTheInvitationAsks()
{
    QFETCH(QString, file);
    const CalendarReading reading = read(file);
    QVERIFY(reading.hasCalendar);
    // The message is printed only when the check fails, which happens only when fault holds a
    // value, so the NoEvent fallback text is never printed.
    QVERIFY2(!reading.fault,
             qPrintable(calendarFaultText(reading.fault.value_or(CalendarFault::NoEvent))));
    QVERIFY(reading.invitation);
    const CalendarInvitation &found = *reading.invitation;
    QTEST(found.method == CalendarMethod::Cancel, "cancel");
    QTEST(found.uid, "uid");
    QTEST(found.sequence, "sequence");
    QTEST(found.organizer, "organizer");
    QTEST(attendeesOf(found), "attendees");
    QTEST(daysOf(found), "days");
    QTEST(found.summary, "summary");
}

// Each malformed file must give exactly the one fault named in its row, and nothing else.
void CalendarInvitationTest::malformedInvitationGivesOnlyItsReason_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::optional<CalendarFault>>("fault");
    using F = CalendarFault;
    QTest::newRow("no UID") << "malformed-no-uid.eml" << std::optional<F>(F::NoUid);
    QTest::newRow("start no date") << "malformed-start.eml" << std::optional<F>(F::NoStart);
    QTest::newRow("TZID nowhere described")
        << "malformed-unknown-zone.eml" << std::optional<F>(F::UnknownTimeZone);
    // An unreadable repeat rule is reported as the general Errors fault.
    QTest::newRow("repeat rule unreadable")
        << "malformed-repeat-rule.eml" << std::optional<F>(F::Errors);
    QTest::newRow("not iCalendar")
        << "malformed-not-icalendar.eml" << std::optional<F>(F::UnreadableCalendar);
}

// A calendar part was found but rejected. The fault is set, there is no invitation, and the fault
// has a non-empty reason text.
void CalendarInvitationTest::malformedInvitationGivesOnlyItsReason()
{
    QFETCH(QString, file);
    const CalendarReading reading = read(file);
    QVERIFY(reading.hasCalendar);
    QTEST(reading.fault, "fault");
    QVERIFY(!reading.invitation);
    QVERIFY(!calendarFaultText(*reading.fault).isEmpty());
}

// The body starts a calendar, but the only part is text/plain, so a calendar line in plain text is
// not enough. No calendar is not an error either, so the fault stays empty.
void CalendarInvitationTest::messageWithoutCalendarIsNoInvitation()
{
    const QByteArray plain = "From: Anita Rao <anita@example.com>\r\nTo: gatehall@desk.example\r\n"
                             "Subject: Lunch\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n\r\nBEGIN:VCALENDAR\r\n";
    const CalendarReading reading = readCalendarInvitation(plain, deskZone(), kToday, kDaysAhead);
    QVERIFY(!reading.hasCalendar);
    QVERIFY(!reading.invitation);
    QVERIFY(!reading.fault);
}

namespace {

// Owns a test desk and an intake acting as DESK1 with the desk's address. The intake is declared
// after desk because members are built in declaration order and it uses desk.ctx.db.
struct CalendarDesk
{
    TestDesk desk;
    CalendarIntake intake{desk.ctx.db, QStringLiteral("DESK1"), kDeskAddress};

    // Two Finance employees. The first address is stored in lower case while the invitations write
    // it with capitals, and the second is stored with capitals while its invitation is in lower
    // case, so organizer matching must ignore letter case both ways.
    bool seed()
    {
        SeedData seed(desk.database);
        seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"))
            .row(QStringLiteral("empmast"),
                 {QStringLiteral("emp_id"), QStringLiteral("first_name"),
                  QStringLiteral("last_name"), QStringLiteral("dept_code"),
                  QStringLiteral("mailid")},
                 {QStringLiteral("E001"), QStringLiteral("Anil"), QStringLiteral("Rao"),
                  QStringLiteral("FIN"), QStringLiteral("anil.rao@office.example")})
            .row(QStringLiteral("empmast"),
                 {QStringLiteral("emp_id"), QStringLiteral("first_name"),
                  QStringLiteral("last_name"), QStringLiteral("dept_code"),
                  QStringLiteral("mailid")},
                 {QStringLiteral("E002"), QStringLiteral("Sunita"), QStringLiteral("Iyer"),
                  QStringLiteral("FIN"), QStringLiteral("Sunita.Iyer@office.example")});
        return desk.database.ok() && seed.ok();
    }

    // Reads and applies one invitation file; what became of it, in a few words.
    QString apply(const QString &file, const QString &host = {})
    {
        const CalendarReading reading = read(file);
        if (reading.fault)
            return QStringLiteral("malformed");
        if (!reading.invitation)
            return QStringLiteral("no invitation");
        // host stays empty unless a test picks one. It is the employee the test chooses for an
        // organizer who is not an employee.
        const auto applied = intake.apply(*reading.invitation, kToday, host);
        if (!applied.ok())
            return QStringLiteral("failed: ") + applied.error.text();
        using O = CalendarIntakeResult::Outcome;
        const CalendarIntakeResult &result = applied.value;
        switch (result.outcome) {
        case O::Stale:
            return QStringLiteral("stale");
        case O::UnknownOrganizer:
            return QStringLiteral("unknown organizer");
        case O::NotFromOrganizer:
            return QStringLiteral("not from its organizer");
        case O::Refused:
            return QStringLiteral("refused ") + result.attendee;
        case O::NoVisitors:
        case O::Applied:
            break;
        }
        return QStringLiteral("stored %1 changed %2 cancelled %3")
            .arg(result.change.stored)
            .arg(result.change.changed)
            .arg(result.change.cancelled);
    }

    // One row per expected visit in insertion order, with fields joined by "|". The whole-day rows
    // show that missing times come back as "<null>".
    QStringList stored() const
    {
        QStringList rows;
        const auto all = desk.database.rows(QStringLiteral(R"(
select first_name, middle_name, last_name, mailid, emp_id, expected_on, from_time, until_time,
       note, state, source, announced_by, calendar_sequence
from kest_expected_visit order by visit_id)"));
        // PostgreSQL's times come with their milliseconds.
        for (const QStringList &row : all)
            rows << row.join(QLatin1Char('|'))
                        .replace(QStringLiteral(":00.000"), QStringLiteral(":00"));
        return rows;
    }
};

} // namespace

// Each row applies its files in order to a fresh desk. Only the last outcome is compared, but the
// stored rows reflect every file.
void CalendarInvitationTest::invitationsBecomeExpectedVisits_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("lastOutcome");
    QTest::addColumn<QStringList>("stored");

    const QString request = QStringLiteral("alternative-tzid-request.eml");
    const QString update = QStringLiteral("alternative-tzid-update.eml");
    const QString cancel = QStringLiteral("alternative-tzid-cancel.eml");
    // The row stored for the request: no middle name, the organizer's employee E001 as host,
    // source "calendar", the organizer as written in announced_by, and sequence 0.
    const QString priya = QStringLiteral("Priya||Menon|priya@acme.example|E001|2026-03-04|"
                                         "14:30:00|15:30:00|Quarterly review|expected|calendar|"
                                         "Anil.Rao@office.example|0");
    // After the update, the same row is moved to the new day and times with sequence 1, and counts
    // as changed rather than stored again.
    const QString priyaMoved = QStringLiteral(
        "Priya||Menon|priya@acme.example|E001|2026-03-05|15:30:00|17:00:00|Quarterly "
        "review|expected|calendar|Anil.Rao@office.example|1");
    QTest::newRow("request: the visitor, not the desk, an employee or the room")
        << QStringList{request} << "stored 1 changed 0 cancelled 0" << QStringList{priya};
    QTest::newRow("higher sequence moves the visit")
        << QStringList{request, update} << "stored 0 changed 1 cancelled 0"
        << QStringList{priyaMoved};
    // A sequence not above the stored one is stale and leaves the row as it was.
    QTest::newRow("the same sequence again changes nothing")
        << QStringList{request, request} << "stale" << QStringList{priya};
    QTest::newRow("a lower sequence after the update changes nothing")
        << QStringList{request, update, request} << "stale" << QStringList{priyaMoved};
    // Cancelling keeps the row and sets its state from expected to cancelled.
    QTest::newRow("cancel") << QStringList{request, update, cancel}
                            << "stored 0 changed 0 cancelled 1"
                            << QStringList{QString(priyaMoved)
                                               .replace(QStringLiteral("|expected|"),
                                                        QStringLiteral("|cancelled|"))};
    // Two visitors are stored. The organizer and the desk among the attendees are not, and the
    // host is E002, whose stored address differs in case from the one written.
    QTest::newRow("quoted-printable, UTC, names from address and from \"Last, First\"")
        << QStringList{QStringLiteral("web-utc-qp.eml")} << "stored 2 changed 0 cancelled 0"
        << QStringList{QStringLiteral("Ravi||Kumar|ravi.kumar@globex.example|E002|"
                                      "2026-03-05|14:00:00|15:00:00|Site visit – Globex|"
                                      "expected|calendar|sunita.iyer@office.example|0"),
                       QStringLiteral("Lakshmi|Devi|Kumar|lakshmi@globex.example|E002|"
                                      "2026-03-05|14:00:00|15:00:00|Site visit – Globex|"
                                      "expected|calendar|sunita.iyer@office.example|0")};
    QTest::newRow(".ics attachment, floating time, the desk's address in other case")
        << QStringList{QStringLiteral("attachment-floating.eml")}
        << "stored 1 changed 0 cancelled 0"
        << QStringList{QStringLiteral("Meera||Nair|meera.nair@mail.example|E001|2026-03-06|"
                                      "09:30:00|10:30:00|Interview|expected|calendar|"
                                      "anil.rao@office.example|0")};
    // Builds one expected row per weekly day, differing only in the day of the month.
    QStringList weekly;
    for (const char *day : {"02", "06", "09", "11", "13"})
        weekly << QStringLiteral("Vikram||Shah|vikram@audit.example|E001|2026-03-%1|"
                                 "13:30:00|14:30:00|Audit fieldwork|expected|calendar|"
                                 "anil.rao@office.example|0")
                      .arg(QLatin1String(day));
    QTest::newRow("recurring with an EXDATE: each day ahead")
        << QStringList{QStringLiteral("recurring-exdate.eml")} << "stored 5 changed 0 cancelled 0"
        << weekly;
    // Whole-day visits store null from and until times.
    QTest::newRow("whole days, no time window")
        << QStringList{QStringLiteral("attachment-all-day.eml")} << "stored 2 changed 0 cancelled 0"
        << QStringList{QStringLiteral("Joseph|Thomas|Kurian|joseph@train.example|E001|2026-03-09|"
                                      "<null>|<null>|Training days|expected|calendar|"
                                      "anil.rao@office.example|0"),
                       QStringLiteral("Joseph|Thomas|Kurian|joseph@train.example|E001|2026-03-10|"
                                      "<null>|<null>|Training days|expected|calendar|"
                                      "anil.rao@office.example|0")};
    // With an organizer who is not an employee and no host chosen, the invitation is not applied.
    QTest::newRow("unknown organizer: nothing stored")
        << QStringList{QStringLiteral("unknown-organizer.eml")} << "unknown organizer"
        << QStringList{};
    // Anyone can write an employee's address as the organizer; only the organizer's own
    // message counts.
    QTest::newRow("sent from another address than the organizer's: nothing stored")
        << QStringList{QStringLiteral("forged-sender-request.eml")} << "not from its organizer"
        << QStringList{};
    // The forged cancellation leaves the request's row expected.
    QTest::newRow("a cancellation the organizer did not send cancels nothing")
        << QStringList{request, QStringLiteral("forged-sender-cancel.eml")}
        << "not from its organizer" << QStringList{priya};
    QTest::newRow("malformed: nothing stored")
        << QStringList{QStringLiteral("malformed-start.eml")} << "malformed" << QStringList{};
}

// After the files, no audit entry's details may hold the first visitor's name or mail domain. Only
// rows using the request files store that visitor.
void CalendarInvitationTest::invitationsBecomeExpectedVisits()
{
    QFETCH(QStringList, files);
    CalendarDesk desk;
    QVERIFY2(desk.seed(), qPrintable(desk.desk.database.error()));
    QString outcome;
    for (const QString &file : files)
        outcome = desk.apply(file);
    QTEST(outcome, "lastOutcome");
    QTEST(desk.stored(), "stored");
    // Every change has its entry, naming no visitor.
    const auto entries = AuditTrail(desk.desk.ctx.db).entries();
    QVERIFY(entries.ok());
    for (const AuditEntry &entry : entries.value) {
        QVERIFY(!entry.details.contains(QStringLiteral("Priya")));
        QVERIFY(!entry.details.contains(QStringLiteral("acme")));
    }
}

// With E002 chosen as host, the unknown organizer's invitation is stored under that host, and its
// address is kept in announced_by.
void CalendarInvitationTest::acceptedUnknownOrganizerTakesTheChosenHost()
{
    CalendarDesk desk;
    QVERIFY(desk.seed());
    QCOMPARE(desk.apply(QStringLiteral("unknown-organizer.eml"), QStringLiteral("E002")),
             QStringLiteral("stored 1 changed 0 cancelled 0"));
    QCOMPARE(desk.stored(),
             QStringList{QStringLiteral("Asha||Pillai|asha@elsewhere.example|E002|2026-03-04|"
                                        "10:30:00|11:30:00|Sales call|expected|calendar|"
                                        "someone@elsewhere.example|0")});
}

// All visitors are checked before any is stored, so one refusal leaves the table empty.
void CalendarInvitationTest::refusedVisitorStoresNothingOfTheInvitation()
{
    CalendarDesk desk;
    QVERIFY(desk.seed());
    CalendarReading reading = read(QStringLiteral("web-utc-qp.eml"));
    QVERIFY(reading.invitation);
    // The second visitor's name is a number: the first is not stored either.
    reading.invitation->attendees[2].name = QStringLiteral("4711 Kumar");
    const auto applied = desk.intake.apply(*reading.invitation, kToday);
    QVERIFY(applied.ok());
    QCOMPARE(applied.value.outcome, CalendarIntakeResult::Outcome::Refused);
    // "4711 Kumar" splits into first name 4711 and last name Kumar, and the first-name check
    // refuses it.
    QCOMPARE(applied.value.refusal, std::optional<ExpectedCheck>(ExpectedCheck::FirstName));
    QCOMPARE(applied.value.attendee, QStringLiteral("lakshmi@globex.example"));
    QCOMPARE(desk.stored(), QStringList{});
}

// The update arrives a day later without the first day, which by then is past. That day's row
// stays expected, not cancelled, and no visit counts as cancelled.
void CalendarInvitationTest::updateLeavesTheDaysGoneByToTheNoShows()
{
    CalendarDesk desk;
    QVERIFY(desk.seed());
    QCOMPARE(desk.apply(QStringLiteral("recurring-exdate.eml")),
             QStringLiteral("stored 5 changed 0 cancelled 0"));
    // The next day an update comes that no longer has Monday 2 March among its days.
    CalendarReading update = read(QStringLiteral("recurring-exdate.eml"));
    QVERIFY(update.invitation);
    // The sequence is raised to 1 so the intake does not take the update as stale.
    update.invitation->sequence = 1;
    // The first day is the old today, now in the past relative to the update's day.
    update.invitation->days.removeFirst();
    const auto applied = desk.intake.apply(*update.invitation, kToday.addDays(1));
    QVERIFY(applied.ok());
    QCOMPARE(applied.value.change.cancelled, 0);
    QCOMPARE(desk.desk.database.rows(QStringLiteral(
                 "select expected_on, state from kest_expected_visit order by visit_id")),
             (QList<QStringList>{{QStringLiteral("2026-03-02"), QStringLiteral("expected")},
                                 {QStringLiteral("2026-03-06"), QStringLiteral("expected")},
                                 {QStringLiteral("2026-03-09"), QStringLiteral("expected")},
                                 {QStringLiteral("2026-03-11"), QStringLiteral("expected")},
                                 {QStringLiteral("2026-03-13"), QStringLiteral("expected")}}));
}

// Rows cover how a visitor's name is split: by spaces, reordered from "Last, First", or taken from
// the address when the name is empty or is the address itself.
void CalendarInvitationTest::visitorNamesFromNameOrAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::newRow("first last") << "Priya Menon"
                                << "p@x.example"
                                << "Priya"
                                << ""
                                << "Menon";
    QTest::newRow("first middle last") << "Joseph Thomas Kurian"
                                       << "j@x.example"
                                       << "Joseph"
                                       << "Thomas"
                                       << "Kurian";
    QTest::newRow("last, first") << "Kumar, Lakshmi"
                                 << "l@x.example"
                                 << "Lakshmi"
                                 << ""
                                 << "Kumar";
    QTest::newRow("no name: the address") << ""
                                          << "ravi.kumar@x.example"
                                          << "Ravi"
                                          << ""
                                          << "Kumar";
    // Underscore and hyphen in the address's local part split the name, and each piece starts with
    // a capital.
    QTest::newRow("the address as name") << "anna_maria-lopez@x.example"
                                         << "anna_maria-lopez@x.example"
                                         << "Anna"
                                         << "Maria"
                                         << "Lopez";
    // A single word becomes the first name and leaves the last name empty.
    QTest::newRow("one word: no last name") << "Priya"
                                            << "p@x.example"
                                            << "Priya"
                                            << ""
                                            << "";
}

void CalendarInvitationTest::visitorNamesFromNameOrAddress()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    ExpectedVisit visit;
    // splitName is called on the class, with no intake object, and fills the visit's three name
    // fields.
    CalendarIntake::splitName({name, email}, visit);
    QTEST(visit.firstName, "first");
    QTEST(visit.middleName, "middle");
    QTEST(visit.lastName, "last");
}

QTEST_GUILESS_MAIN(CalendarInvitationTest)
#include "tst_calendarinvitation.moc"
