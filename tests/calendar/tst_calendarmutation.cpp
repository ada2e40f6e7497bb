// Hundreds of invitations mutated deterministically (cut, bytes flipped, lines dropped or
// doubled, huge values) through the reader and the desk: nothing ends the program, and a
// broken invitation stores nothing.
#include "calendar/CalendarIntake.h"
#include "calendar/CalendarInvitation.h"
#include "support/SeedData.h"
#include "support/TestDesk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Every invitation fixture is mutated in one of six ways by a fixed-seed generator over 600
// rounds, together with a plain 8-bit copy of each fixture whose calendar can be found. Each
// mutated message is read with readCalendarInvitation and, if it is readable, applied through one
// CalendarIntake to a desk seeded with a single employee. Each round checks that a reading is
// never both a fault and an invitation, that every day has a valid date and either both times or
// neither, and that the day count stays within kMaxCalendarDays. It also checks that applying
// never fails and that refused, unknown, foreign or stale outcomes add no row.
const QDate kToday(2026, 3, 2);

// The calendar inside a fixture, as a message of its own with the calendar in plain 8 bits,
// so that the mutations reach the iCalendar text and not only its transfer encoding.
QByteArray plainCalendarMessage(const QByteArray &calendar)
{
    // The From address matches the mailid of the employee seeded in the test.
    return "From: Anil Rao <anil.rao@office.example>\r\nTo: gatehall@desk.example\r\n"
           "Subject: Invitation\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/calendar; charset=utf-8; method=REQUEST\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\n"
        + calendar;
}

QByteArray calendarOf(const QByteArray &message)
{
    // A calendar in clear text is cut from its BEGIN line through the end of its END line; 13 is
    // the length of END:VCALENDAR.
    const qsizetype begin = message.indexOf("BEGIN:VCALENDAR");
    if (begin >= 0)
        return message.mid(begin, message.indexOf("END:VCALENDAR", begin) + 13 - begin);
    // base64: the first block after a base64 header
    const qsizetype header = message.indexOf("Content-Transfer-Encoding: base64\n\n", 0);
    if (header < 0)
        return {};
    // The body starts after the blank line that ends the part's headers and stops before the next
    // boundary line.
    const qsizetype start = message.indexOf("\n\n", header) + 2;
    const qsizetype end = message.indexOf("\n--", start);
    return QByteArray::fromBase64(message.mid(start, end - start));
}

QByteArray mutated(QByteArray bytes, int round, QRandomGenerator &random)
{
    // bounded needs a positive bound, so an empty input is returned unchanged.
    if (bytes.isEmpty())
        return bytes;
    const auto at = [&] { return qsizetype(random.bounded(int(bytes.size()))); };
    // The round value picks the mutation, for example a value of 4 inserts a huge value.
    switch (round % 6) {
    case 0: // cut
        bytes.truncate(at());
        break;
    case 1: // bytes flipped
        // Each pass writes, at a random position, a byte with one bit flipped.
        for (int i = 0; i < 1 + int(random.bounded(8)); ++i)
            bytes[at()] = char(bytes[at()] ^ char(1 << random.bounded(8)));
        break;
    case 2: { // a line dropped
        // split always gives at least one element, so removeAt gets a valid index even for text
        // without newlines.
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeAt(random.bounded(int(lines.size())));
        bytes = lines.join('\n');
        break;
    }
    case 3: { // a line doubled
        QList<QByteArray> lines = bytes.split('\n');
        const int line = int(random.bounded(int(lines.size())));
        lines.insert(line, lines.at(line));
        bytes = lines.join('\n');
        break;
    }
    case 4: { // a huge value after a colon
        // The huge value goes after the first colon at or after a random position; with no colon
        // there, the message is left as it was.
        const qsizetype colon = bytes.indexOf(':', at());
        if (colon >= 0)
            bytes.insert(
                colon + 1,
                QByteArray(200000 + int(random.bounded(100000)), "9AZ,;:\"\\"[random.bounded(8)]));
        break;
    }
    case 5: { // a value made extreme
        static const QList<QPair<QByteArray, QByteArray>> swaps = {
            {"SEQUENCE:0", "SEQUENCE:99999999999999999999"},
            {"SEQUENCE:1", "SEQUENCE:-2147483648"},
            {"FREQ=WEEKLY", "FREQ=SECONDLY"},
            {"BYDAY=MO,WE,FR", "COUNT=2147483647"},
            {"DTSTART", "DTSTART;VALUE=DATE"},
            {"20260304T100000", "00010101T000000"},
            {"20260305T083000Z", "99991231T235959Z"},
            {"DTEND", "X-NO-END"},
            {"mailto:", "mailto:@"},
            {"CN=", "CN=12345 "},
        };
        const auto &swap = swaps.at(random.bounded(int(swaps.size())));
        // replace changes every occurrence; when the chosen pattern is absent, this round leaves
        // the message intact.
        bytes.replace(swap.first, swap.second);
        break;
    }
    }
    return bytes;
}

} // namespace

class CalendarMutationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mutatedInvitationsNeverCrashNorStoreWhatIsBroken();
};

void CalendarMutationTest::mutatedInvitationsNeverCrashNorStoreWhatIsBroken()
{
    TestDesk desk;
    SeedData seed(desk.database);
    seed.department(QStringLiteral("FIN"), QStringLiteral("Finance"))
        .row(QStringLiteral("empmast"),
             {QStringLiteral("emp_id"), QStringLiteral("first_name"), QStringLiteral("last_name"),
              QStringLiteral("dept_code"), QStringLiteral("mailid")},
             {QStringLiteral("E001"), QStringLiteral("Anil"), QStringLiteral("Rao"),
              QStringLiteral("FIN"), QStringLiteral("anil.rao@office.example")});
    QVERIFY(desk.database.ok() && seed.ok());
    // One intake serves all rounds, so rows from earlier rounds stay in the table; each round
    // compares counts taken just before and just after its own apply.
    const CalendarIntake intake(desk.ctx.db, QStringLiteral("DESK1"),
                                QStringLiteral("gatehall@desk.example"));
    const QTimeZone zone(QByteArrayLiteral("Asia/Kolkata"));

    QList<QByteArray> originals;
    const QDir folder(QFINDTESTDATA(QStringLiteral("invitations")));
    const QStringList files = folder.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray message = file.readAll();
        originals << message;
        const QByteArray calendar = calendarOf(message);
        // Files without a calendar that calendarOf can find are used only as sent.
        if (!calendar.isEmpty())
            originals << plainCalendarMessage(calendar);
    }

    QRandomGenerator random(20260302); // the same mutations every run
    constexpr int kRounds = 600;
    int read = 0;
    int broken = 0;
    for (int round = 0; round < kRounds; ++round) {
        // round % originals.size() walks through the messages while round + round / 2 picks the
        // mutation kind, so a message meets different kinds over the run: round 3 takes message 3
        // with kind (3 + 1) % 6 = 4, a huge value.
        const QByteArray message =
            mutated(originals.at(round % originals.size()), round / 2 + round, random);
        const qint64 before =
            desk.database.scalar(QStringLiteral("select count(*) from kest_expected_visit"))
                .toLongLong();
        const CalendarReading reading = readCalendarInvitation(message, zone, kToday, 14);
        // A reading carries a fault or an invitation, never both.
        QVERIFY(!(reading.fault && reading.invitation));
        if (!reading.invitation) {
            ++broken;
            continue;
        }
        ++read;
        for (const CalendarDay &day : reading.invitation->days) {
            QVERIFY(day.date.isValid());
            // A day has both a start and an end time or neither.
            QCOMPARE(day.from.isValid(), day.until.isValid());
        }
        QVERIFY(reading.invitation->days.size() <= kMaxCalendarDays);
        const auto applied = intake.apply(*reading.invitation, kToday);
        QVERIFY2(!applied.failed(), qPrintable(applied.error.text()));
        const qint64 after =
            desk.database.scalar(QStringLiteral("select count(*) from kest_expected_visit"))
                .toLongLong();
        using O = CalendarIntakeResult::Outcome;
        // For outcomes that store nothing, the row count must not move; other outcomes may add
        // rows.
        if (applied.value.outcome == O::Refused || applied.value.outcome == O::UnknownOrganizer
            || applied.value.outcome == O::NotFromOrganizer || applied.value.outcome == O::Stale)
            QCOMPARE(after, before);
    }
    // Both kinds were met: the mutations left some invitations readable and broke others.
    QVERIFY(read > 0);
    QVERIFY(broken > 0);
}

QTEST_GUILESS_MAIN(CalendarMutationTest)
#include "tst_calendarmutation.moc"
