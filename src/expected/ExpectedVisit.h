#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace kest {

// Where a visit stands. Only an expected visit is changed, cancelled, welcomed or missed.
enum class ExpectedState {
    Expected,
    Arrived, // a gate pass was issued to it
    Cancelled,
    NoShow, // its day ended without the visitor
};
// As stored in kest_expected_visit.state: "expected", "arrived", "cancelled", "no-show".
QString expectedStateText(ExpectedState state);
std::optional<ExpectedState> expectedStateOf(const QString &text);

// How the desk came to know of the visit.
enum class ExpectedSource {
    Desk, // typed at the desk
    File, // a file of announced visits
    Calendar, // a host's calendar invitation to the desk's mailbox
};
// As stored in kest_expected_visit.source: "desk", "file", "calendar".
QString expectedSourceText(ExpectedSource source);
std::optional<ExpectedSource> expectedSourceOf(const QString &text);

// A visitor announced ahead of their day (kest_expected_visit).
struct ExpectedVisit
{
    qint64 id = 0; // visit_id; 0 for a visit not stored yet
    QString firstName;
    QString middleName;
    QString lastName;
    QString company;
    QString telephone; // digits
    QString email; // the visitor's own mail address
    QString employeeId; // the host
    QString purpose;
    QDate date;
    QTime from; // the time window, both or neither; null: any time of the day
    QTime until;
    QString items; // the items announced, as written
    QString announcedBy; // the desk user, or the host's mail address
    QDate announcedOn;
    ExpectedSource source = ExpectedSource::Desk;
    ExpectedState state = ExpectedState::Expected;
    qint64 gatePassNumber = 0; // the pass issued at arrival; 0 before
    QString invitationCode; // random, unique; made when the visit is stored
    QString note;
    QString calendarUid; // the calendar event the visit came from; empty for others
    int calendarSequence = 0; // the event's SEQUENCE as last read
    QString address; // the visitor's address, when the announcement gives it

    bool operator==(const ExpectedVisit &) const = default;
};

// What the checks of an announced visit find wrong; the window and the file import word it.
enum class ExpectedCheck {
    FirstName, // empty, too long or a number
    LastName, // empty, too long or a number
    MiddleName, // a number or too long
    Company, // too long or a number
    Telephone, // not digits, or too long
    Email, // not a mail address
    Host, // no employee of that id
    Purpose, // not one the entry panel offers
    Date, // missing, or a day already over
    TimeWindow, // one end only, or the end not after the start
    TooLong, // items or note beyond what is kept
    Address, // longer than "Gate Pass" takes, or a number
};

namespace expectedLimits {
constexpr int kName = 25; // first, middle and last name, as "Gate Pass" checks them
constexpr int kCompany = 50;
constexpr int kTelephone = 15;
constexpr int kText = 500; // items and note
constexpr int kAddress = 60; // as "Gate Pass" checks it
} // namespace expectedLimits

// The purposes a visit can have, as the entry panel offers them.
QList<QString> expectedPurposes();

// The first check the visit fails that needs no database (all but Host), or nothing. A visit
// for a day before `today` is refused; today is taken.
std::optional<ExpectedCheck> firstFailedExpectedCheck(const ExpectedVisit &visit,
                                                      const QDate &today);

// Whether the desk's arrival list offers `visit` for what the receptionist typed: each word
// typed is part of the visitor's first, middle or last name or company, letter case ignored.
// An empty text offers every visit.
bool expectedVisitMatches(const ExpectedVisit &visit, const QString &typed);

// Why a scanned invitation does not let its visitor in today.
enum class ArrivalRefusal {
    Unknown, // no visit of that number
    Cancelled,
    Arrived, // welcomed already, with a gate pass
    NotToday, // the invitation or the visit is for another day
};
// The refusal of an invitation for `codeDay` naming `visit` (none: no such visit), or nothing
// when the visitor may be welcomed `today`.
std::optional<ArrivalRefusal> arrivalRefusal(const std::optional<ExpectedVisit> &visit,
                                             const QDate &codeDay, const QDate &today);

// A new random invitation code: 10 characters of Crockford's base 32 (digits and capitals
// without I, L, O, U), 50 bits from the system's random source.
QString newInvitationCode();

} // namespace kest
