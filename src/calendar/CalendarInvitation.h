#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <optional>

namespace kest {

// What a calendar invitation asks of the desk.
enum class CalendarMethod {
    Request, // expect these visitors (again, or changed)
    Cancel, // the meeting is off
};

// Why a message that carries a calendar is not read as an invitation.
enum class CalendarFault {
    UnreadableCalendar, // the calendar part is not iCalendar
    NoEvent, // no event in it
    Method, // asks for neither a meeting nor its cancellation
    NoUid,
    NoOrganizer, // no organizer, or not a mail address
    NoStart, // no start, or not a date
    UnknownTimeZone, // a TZID neither described in the calendar nor known
    Times, // the end before the start, or a meeting of many days
    Recurrence, // a repeat rule that cannot be followed
    Errors, // the event has properties the calendar could not read
};
// The fault in one sentence, for the desk.
QString calendarFaultText(CalendarFault fault);

struct CalendarAttendee
{
    QString name; // CN, as written
    QString email; // the mailto: address
    bool operator==(const CalendarAttendee &) const = default;
};

// One day of the meeting, in the desk's time zone; `from`/`until` both valid for a meeting
// that starts and ends on that day, both null for a whole day.
struct CalendarDay
{
    QDate date;
    QTime from;
    QTime until;
    bool operator==(const CalendarDay &) const = default;
};

struct CalendarInvitation
{
    CalendarMethod method = CalendarMethod::Request;
    QString uid;
    int sequence = 0;
    QString organizer; // the organizer's mail address
    // The mail address in the message's From, when it names exactly one mailbox: a meeting is
    // taken as its organizer's only when the organizer sent it.
    QString sentBy;
    QList<CalendarAttendee> attendees; // people only: rooms and resources are left out
    QList<CalendarDay> days; // by date
    QString summary;
};

// What one mail message holds: no calendar at all, an invitation, or a calendar that cannot be
// read as one (the fault says why).
struct CalendarReading
{
    bool hasCalendar = false;
    std::optional<CalendarInvitation> invitation;
    std::optional<CalendarFault> fault;
};

// The most days one invitation gives (a repeated meeting), and how far a repeat rule is
// followed before it is given up.
inline constexpr int kMaxCalendarDays = 366;
inline constexpr int kMaxRecurrenceSteps = 100000;
// The longest meeting read, in days; a longer one is no visit.
inline constexpr int kMaxMeetingDays = 14;

// Reads a mail message (RFC 5322 bytes; MIME with GMime, iCalendar with libical). The calendar
// is the first text/calendar part (an alternative of the text, or attached) or .ics
// attachment. Its days are given in `deskZone`: a time with a TZID (described by the
// calendar's VTIMEZONE, or a known zone name), in UTC, or floating (the desk's own time). A
// repeated meeting gives each of its days from `today` for `days` days, without the EXDATE
// ones; a single meeting gives its own day(s) wherever they are.
CalendarReading readCalendarInvitation(const QByteArray &message, const QTimeZone &deskZone,
                                       const QDate &today, int days);

} // namespace kest
