/*
 * Turns one raw mail message into a CalendarReading. GMime parses the MIME tree, calendarPartOf
 * picks the first calendar part depth first, decodedContent undoes its transfer encoding, and
 * invitationOf hands the text to libical and builds the invitation from the first event without
 * RECURRENCE-ID. Every time is moved into the desk's zone by deskTime; a single meeting's days
 * come from daysOf and a repeated one's from repeatedDays, limited to a window that starts today.
 * Each failed check returns a Fault, whose CalendarFault is stored in the reading in place of an
 * invitation. readCalendarInvitation calls initLibraries first, so GMime is set up before any
 * parsing.
 */
#include "calendar/CalendarInvitation.h"

#include "mail/GMimeHandles.h"

#include <QCoreApplication>
#include <QDateTime>

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <variant>

namespace kest {

namespace {

void initLibraries()
{
    // call_once runs the setup exactly once, even when several threads read their first message at
    // the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        initGMime();
        // A broken calendar is the sender's fault, never a reason to end the program.
        icalerror_set_errors_are_fatal(0);
    });
}

// The deleter lets the parsed calendar tree be freed by icalcomponent_free when the unique_ptr
// goes out of scope, which covers every early Fault return in invitationOf.
struct ComponentFree
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct IteratorFree
{
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};
using RecurIterator = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// A part counts as a calendar when its content type is text/calendar or application/ics, or,
// failing that, when it is a leaf part whose file name ends in ".ics" in any letter case (e.g.
// "Invite.ICS").
bool isCalendarPart(GMimeObject *part)
{
    GMimeContentType *type = g_mime_object_get_content_type(part);
    if (type
        && (g_mime_content_type_is_type(type, "text", "calendar")
            || g_mime_content_type_is_type(type, "application", "ics")))
        return true;
    // Only a GMimePart has a file name, so any other object fails the name check.
    if (!GMIME_IS_PART(part))
        return false;
    const char *name = g_mime_part_get_filename(GMIME_PART(part));
    return name && QString::fromUtf8(name).endsWith(QLatin1String(".ics"), Qt::CaseInsensitive);
}

// The first calendar part of the message, depth first in the order of its parts.
GMimeObject *calendarPartOf(GMimeObject *object, int depth = 0)
{
    // The depth limit stops recursion in absurdly nested multiparts; anything deeper than 32
    // levels is treated as if it had no calendar.
    if (!object || depth > 32)
        return nullptr;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        // Parts are tried in order and the first hit is returned, so a text/calendar alternative
        // that comes before an attached .ics wins.
        for (int i = 0; i < count; ++i) {
            if (GMimeObject *found =
                    calendarPartOf(g_mime_multipart_get_part(multipart, i), depth + 1))
                return found;
        }
        return nullptr;
    }
    if (GMIME_IS_MESSAGE_PART(object))
        return nullptr; // a forwarded message is not the desk's invitation
    return GMIME_IS_PART(object) && isCalendarPart(object) ? object : nullptr;
}

// The part's content with its transfer encoding undone, in UTF-8.
QByteArray decodedContent(GMimeObject *part)
{
    // For text parts, GMime's getter returns a newly allocated string. It is copied into the
    // QByteArray and then released with g_free; a null result becomes empty.
    if (GMIME_IS_TEXT_PART(part)) {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        const QByteArray bytes(text ? text : "");
        g_free(text);
        return bytes;
    }
    // Other parts are written through their data wrapper into a memory stream, which removes the
    // transfer encoding. The stream's bytes are copied into a QByteArray while the stream is still
    // held by GPtr.
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return {};
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return bytes ? QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len))
                 : QByteArray();
}

QString mailOf(const char *value)
{
    QString text = QString::fromUtf8(value ? value : "").trimmed();
    if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    return text.trimmed();
}

// Accepts exactly one '@' that is neither first nor last, and no space. "a@b" passes; "@b", "a@",
// "a@b@c" and "a b@c" fail. An empty string fails because indexOf returns -1.
bool looksLikeMail(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at == address.lastIndexOf(QLatin1Char('@')) && at < address.size() - 1
        && !address.contains(QLatin1Char(' '));
}

// The property's time and whether its TZID (if any) was found.
bool zoneKnown(icalproperty *property, const icaltimetype &time)
{
    // With no property or no TZID, there is nothing to resolve. With a TZID, a date-time whose
    // zone stayed null is taken as unresolved; a plain date needs no zone.
    if (!property || !icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        return true;
    return time.zone != nullptr || time.is_date;
}

// A date-time of the calendar in the desk's zone; a floating time is the desk's own.
QDateTime deskTime(const icaltimetype &time, const QTimeZone &deskZone)
{
    // A whole date becomes midnight of that date in the desk's zone.
    const QDate date(time.year, time.month, time.day);
    if (time.is_date)
        return QDateTime(date, QTime(0, 0), deskZone);
    // A UTC or zoned time goes through epoch seconds and is then shown in the desk's zone. For
    // example, 09:00 UTC becomes 10:00 in a zone one hour ahead.
    if (icaltime_is_utc(time) || time.zone) {
        const icaltimezone *zone =
            icaltime_is_utc(time) ? icaltimezone_get_utc_timezone() : time.zone;
        const time_t seconds = icaltime_as_timet_with_zone(time, zone);
        return QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc())
            .toTimeZone(deskZone);
    }
    // A floating time keeps its wall-clock value and is read as desk time.
    return QDateTime(date, QTime(time.hour, time.minute, time.second), deskZone);
}

// The days one meeting from `start` to `end` takes in the desk's zone, or nothing for a
// meeting of too many days or ending before it starts.
std::optional<QList<CalendarDay>> daysOf(const icaltimetype &start, const icaltimetype &end,
                                         const QTimeZone &deskZone)
{
    const QDateTime from = deskTime(start, deskZone);
    if (!from.isValid())
        return std::nullopt;
    // A missing end leaves `until` invalid. Each branch below gives that case its own meaning.
    QDateTime until = icaltime_is_null_time(end) ? QDateTime() : deskTime(end, deskZone);
    if (start.is_date) {
        // A whole-day meeting ends at the start of the day after its last.
        const QDate last = until.isValid() ? until.date().addDays(-1) : from.date();
        // daysTo must stay below kMaxMeetingDays, so a meeting of 14 whole days passes and one of
        // 15 does not.
        if (last < from.date() || from.date().daysTo(last) >= kMaxMeetingDays)
            return std::nullopt;
        QList<CalendarDay> days;
        for (QDate day = from.date(); day <= last; day = day.addDays(1))
            days << CalendarDay{day, {}, {}};
        return days;
    }
    // A timed meeting without an end is treated as an instant at its start.
    if (!until.isValid())
        until = from;
    if (until < from || from.date().daysTo(until.date()) >= kMaxMeetingDays)
        return std::nullopt;
    // On a single day, the times are kept only if the end is later than the start. A zero-length
    // meeting becomes a whole day.
    if (from.date() == until.date()) {
        if (until.time() > from.time())
            return QList<CalendarDay>{{from.date(), from.time(), until.time()}};
        return QList<CalendarDay>{{from.date(), {}, {}}};
    }
    // A timed meeting that spans several dates gives each date as a whole day, with no times.
    QList<CalendarDay> days;
    for (QDate day = from.date(); day <= until.date(); day = day.addDays(1))
        days << CalendarDay{day, {}, {}};
    return days;
}

struct Fault
{
    CalendarFault fault;
};

// The days of a meeting repeated by its RRULE, within [first, last], without its EXDATEs.
std::variant<QList<CalendarDay>, Fault> repeatedDays(icalcomponent *event, icalproperty *rule,
                                                     const icaltimetype &start,
                                                     const icaltimetype &end,
                                                     const QTimeZone &deskZone, const QDate &first,
                                                     const QDate &last)
{
    // A rule the library reports with no frequency cannot be followed.
    const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
    if (recurrence.freq == ICAL_NO_RECURRENCE)
        return Fault{CalendarFault::Recurrence};
    // The iterator starts at DTSTART and yields occurrences in ascending order, which the window
    // checks below rely on.
    RecurIterator iterator(icalrecur_iterator_new(recurrence, start));
    if (!iterator)
        return Fault{CalendarFault::Recurrence};
    QList<QDateTime> excluded;
    for (icalproperty *ex = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        // An EXDATE with a TZID that the library left unzoned is resolved here. The code looks for
        // a VTIMEZONE in the event and its parents, then a builtin zone by TZID, then by location
        // name; if none is found, the whole invitation is refused.
        icaltimetype when = icalproperty_get_exdate(ex);
        if (const icalparameter *tzid = icalproperty_get_first_parameter(ex, ICAL_TZID_PARAMETER);
            tzid && !when.zone && !when.is_date) {
            icaltimezone *zone = nullptr;
            for (icalcomponent *c = event; c && !zone; c = icalcomponent_get_parent(c))
                zone = icalcomponent_get_timezone(c, icalparameter_get_tzid(tzid));
            if (!zone)
                zone = icaltimezone_get_builtin_timezone_from_tzid(icalparameter_get_tzid(tzid));
            if (!zone)
                zone = icaltimezone_get_builtin_timezone(icalparameter_get_tzid(tzid));
            if (!zone)
                return Fault{CalendarFault::UnknownTimeZone};
            when.zone = zone;
        }
        // Exclusions are converted to desk time so they can be compared directly with the
        // occurrences.
        excluded << deskTime(when, deskZone);
    }
    // The length of one occurrence in seconds, from DTSTART to DTEND in desk time. It is 0 without
    // an end, and then no occurrence gets times.
    const int length = icaltime_is_null_time(end)
        ? 0
        : int(deskTime(start, deskZone).secsTo(deskTime(end, deskZone)));
    QList<CalendarDay> days;
    // Each occurrence costs one step, including those skipped before the window, so a long-running
    // rule that is far from today runs out of steps.
    for (int step = 0; step < kMaxRecurrenceSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        // A null time means the rule ended (COUNT or UNTIL), and the days collected so far are
        // returned.
        if (icaltime_is_null_time(next))
            return days;
        const QDateTime at = deskTime(next, deskZone);
        if (!at.isValid())
            return Fault{CalendarFault::Recurrence};
        // Occurrences ascend, so the first one past `last` ends the window.
        if (at.date() > last)
            return days;
        // A date rule is excluded by date; a timed rule only by the exact instant.
        const bool skipped =
            std::any_of(excluded.cbegin(), excluded.cend(), [&](const QDateTime &ex) {
                return next.is_date ? ex.date() == at.date() : ex == at;
            });
        if (skipped || at.date() < first)
            continue;
        CalendarDay day{at.date(), {}, {}};
        const QDateTime until = at.addSecs(length);
        // Times are kept only when the occurrence ends on the same date. For example, 10:00 plus
        // 3600 s gives 10:00–11:00, while 23:30 plus 3600 s crosses midnight and becomes a whole
        // day.
        if (!next.is_date && length > 0 && until.date() == at.date()) {
            day.from = at.time();
            day.until = until.time();
        }
        // Several occurrences on one date (e.g. an hourly rule) give a single day, keeping the
        // first occurrence's times.
        if (days.isEmpty() || days.constLast().date != day.date)
            days << day;
        // The list stops at kMaxCalendarDays dates, even when the window is longer.
        if (days.size() >= kMaxCalendarDays)
            return days;
    }
    // Still short of the desk's days after that many repeats: not a rule to follow.
    return Fault{CalendarFault::Recurrence};
}

// Whether the calendar could not read a property the desk goes by. Others (an empty LOCATION,
// as web calendars send it) do not matter here.
bool hasErrorsInUsedProperties(icalcomponent *event)
{
    static const char *const used[] = {"DTSTART",   "DTEND",    "DURATION", "RRULE",   "EXDATE",
                                       "ORGANIZER", "ATTENDEE", "UID",      "SEQUENCE"};
    for (icalproperty *error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char *text = icalproperty_get_xlicerror(error);
        // The match is a substring of the upper-cased error text, so any error that mentions a
        // used name, such as "DTSTART", rejects the event.
        const QByteArray upper = QByteArray(text ? text : "").toUpper();
        for (const char *name : used) {
            if (upper.contains(name))
                return true;
        }
    }
    return false;
}

std::variant<CalendarInvitation, Fault> invitationOf(const QByteArray &text,
                                                     const QTimeZone &deskZone, const QDate &today,
                                                     int daysAhead)
{
    // The parser reads up to the first NUL; readCalendarInvitation rejects text containing one
    // beforehand.
    Component calendar(icalparser_parse_string(text.constData()));
    if (!calendar)
        return Fault{CalendarFault::UnreadableCalendar};
    // The top component must be the VCALENDAR itself; anything else is unreadable.
    if (icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return Fault{CalendarFault::UnreadableCalendar};

    // The meeting itself: an event without RECURRENCE-ID (one changed day of a series is not
    // followed apart from it).
    icalcomponent *event = nullptr;
    for (icalcomponent *c =
             icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         c; c = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            event = c;
            break;
        }
    }
    if (!event)
        return Fault{CalendarFault::NoEvent};
    if (hasErrorsInUsedProperties(event))
        return Fault{CalendarFault::Errors};

    CalendarInvitation invitation;
    // The METHOD is taken from the calendar, not from the event. Only REQUEST and CANCEL are
    // accepted, and any other value gives Method.
    const icalproperty_method method = icalcomponent_get_method(calendar.get());
    if (method == ICAL_METHOD_REQUEST)
        invitation.method = CalendarMethod::Request;
    else if (method == ICAL_METHOD_CANCEL)
        invitation.method = CalendarMethod::Cancel;
    else
        return Fault{CalendarFault::Method};

    const char *uid = icalcomponent_get_uid(event);
    invitation.uid = QString::fromUtf8(uid ? uid : "").trimmed();
    if (invitation.uid.isEmpty())
        return Fault{CalendarFault::NoUid};
    // A negative SEQUENCE is clamped to 0.
    invitation.sequence = std::max(0, icalcomponent_get_sequence(event));

    icalproperty *organizer = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY);
    invitation.organizer = organizer ? mailOf(icalproperty_get_organizer(organizer)) : QString();
    if (!looksLikeMail(invitation.organizer))
        return Fault{CalendarFault::NoOrganizer};

    // Attendees that are rooms, resources or groups are skipped, and so is any attendee whose
    // address fails looksLikeMail. Those without a CUTYPE are kept as people.
    for (icalproperty *attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY);
         attendee; attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        if (const icalparameter *type =
                icalproperty_get_first_parameter(attendee, ICAL_CUTYPE_PARAMETER)) {
            const icalparameter_cutype kind = icalparameter_get_cutype(type);
            if (kind == ICAL_CUTYPE_ROOM || kind == ICAL_CUTYPE_RESOURCE
                || kind == ICAL_CUTYPE_GROUP)
                continue;
        }
        CalendarAttendee person;
        person.email = mailOf(icalproperty_get_attendee(attendee));
        if (const icalparameter *cn = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER))
            person.name =
                QString::fromUtf8(icalparameter_get_cn(cn) ? icalparameter_get_cn(cn) : "")
                    .trimmed();
        if (looksLikeMail(person.email))
            invitation.attendees << person;
    }

    const char *summary = icalcomponent_get_summary(event);
    invitation.summary = QString::fromUtf8(summary ? summary : "").trimmed();

    // DTSTART must be present, valid for libical and also valid for Qt. For example, a day that
    // Qt's QDate rejects gives NoStart.
    icalproperty *startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (!startProperty || icaltime_is_null_time(start) || !icaltime_is_valid_time(start)
        || !QDate(start.year, start.month, start.day).isValid()
        || (!start.is_date && !QTime(start.hour, start.minute, start.second).isValid()))
        return Fault{CalendarFault::NoStart};
    if (!zoneKnown(startProperty, start))
        return Fault{CalendarFault::UnknownTimeZone};
    icalproperty *endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (!zoneKnown(endProperty, end))
        return Fault{CalendarFault::UnknownTimeZone};
    // The end is optional, but a present end must form a valid Qt date and, unless it is a date, a
    // valid time.
    if (!icaltime_is_null_time(end)
        && (!QDate(end.year, end.month, end.day).isValid()
            || (!end.is_date && !QTime(end.hour, end.minute, end.second).isValid())))
        return Fault{CalendarFault::Times};

    // A repeat rule is followed only within the window from today to today plus daysAhead minus 1.
    // With daysAhead 7, that is today through today+6; with 0 or 1, today only.
    if (icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        auto repeated = repeatedDays(event, rule, start, end, deskZone, today,
                                     today.addDays(std::max(0, daysAhead - 1)));
        if (const Fault *fault = std::get_if<Fault>(&repeated))
            return *fault;
        invitation.days = std::get<QList<CalendarDay>>(std::move(repeated));
    } else {
        // A meeting without RRULE gives all its days, even ones already past.
        const auto days = daysOf(start, end, deskZone);
        if (!days)
            return Fault{CalendarFault::Times};
        invitation.days = *days;
    }
    return invitation;
}

} // namespace

// Gives one translated sentence for each fault, for the desk to read.
QString calendarFaultText(CalendarFault fault)
{
    switch (fault) {
    case CalendarFault::UnreadableCalendar:
        return QCoreApplication::translate("kest", "The calendar cannot be read.");
    case CalendarFault::NoEvent:
        return QCoreApplication::translate("kest", "The calendar holds no meeting.");
    case CalendarFault::Method:
        return QCoreApplication::translate("kest",
                                           "The calendar is neither an invitation nor a "
                                           "cancellation.");
    case CalendarFault::NoUid:
        return QCoreApplication::translate("kest", "The meeting has no UID.");
    case CalendarFault::NoOrganizer:
        return QCoreApplication::translate("kest",
                                           "The meeting names no organizer's mail address.");
    case CalendarFault::NoStart:
        return QCoreApplication::translate("kest", "The meeting has no valid start.");
    case CalendarFault::UnknownTimeZone:
        return QCoreApplication::translate("kest", "The meeting's time zone is not known.");
    case CalendarFault::Times:
        return QCoreApplication::translate("kest",
                                           "The meeting ends before it starts, or lasts too "
                                           "many days.");
    case CalendarFault::Recurrence:
        return QCoreApplication::translate("kest", "The meeting's repeat rule cannot be followed.");
    case CalendarFault::Errors:
        return QCoreApplication::translate("kest", "The meeting has values that cannot be read.");
    }
    return {};
}

CalendarReading readCalendarInvitation(const QByteArray &message, const QTimeZone &deskZone,
                                       const QDate &today, int days)
{
    // Must come before the first GMime call below.
    initLibraries();
    CalendarReading reading;
    GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(message.constData(), message.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    // A message GMime cannot parse yields a reading with hasCalendar false, just like a message
    // with no calendar.
    if (!parsed)
        return reading;
    GMimeObject *part = calendarPartOf(g_mime_message_get_mime_part(parsed.get()));
    if (!part)
        return reading;
    // From here on, the reading always carries either an invitation or a fault.
    reading.hasCalendar = true;
    QByteArray text = decodedContent(part);
    // libical reads up to the first NUL.
    if (text.contains('\0')) {
        reading.fault = CalendarFault::UnreadableCalendar;
        return reading;
    }
    auto read = invitationOf(text, deskZone, today, days);
    if (const Fault *fault = std::get_if<Fault>(&read))
        reading.fault = fault->fault;
    else
        reading.invitation = std::get<CalendarInvitation>(std::move(read));
    // sentBy is filled only when From holds exactly one mailbox; with several addresses, a group
    // or no From, it stays empty.
    if (reading.invitation) {
        InternetAddressList *from = g_mime_message_get_from(parsed.get());
        if (from && internet_address_list_length(from) == 1) {
            InternetAddress *address = internet_address_list_get_address(from, 0);
            if (INTERNET_ADDRESS_IS_MAILBOX(address))
                reading.invitation->sentBy = QString::fromUtf8(
                    internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        }
    }
    return reading;
}

} // namespace kest
