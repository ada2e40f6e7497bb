/*
 * Maps visit states and sources to the words stored for them and back, through two small tables.
 * It checks an announced visit field by field in a fixed order and returns the first failure. It
 * also decides whether typed search words match a visit and why an invitation is refused at
 * arrival, and it makes random invitation codes. No function here touches the database, so the
 * Host check only refuses a blank id.
 */
#include "expected/ExpectedVisit.h"

#include "data/Values.h"
#include "input/Email.h"

#include <QRandomGenerator>
#include <QStringList>

namespace kest {

namespace {

struct StateName
{
    ExpectedState state;
    QLatin1String text;
};
// Both directions search this table linearly; a state missing from it would read as the empty
// text.
constexpr StateName kStateNames[] = {
    {ExpectedState::Expected, QLatin1String("expected")},
    {ExpectedState::Arrived, QLatin1String("arrived")},
    {ExpectedState::Cancelled, QLatin1String("cancelled")},
    {ExpectedState::NoShow, QLatin1String("no-show")},
};

struct SourceName
{
    ExpectedSource source;
    QLatin1String text;
};
constexpr SourceName kSourceNames[] = {
    {ExpectedSource::Desk, QLatin1String("desk")},
    {ExpectedSource::File, QLatin1String("file")},
    {ExpectedSource::Calendar, QLatin1String("calendar")},
};

// Crockford's base 32: no I, L, O or U, so a code read aloud or typed is not mistaken.
constexpr char kCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kCodeLength = 10;

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// A blank name fails only when it is required. Otherwise the trimmed name fails when it is longer
// than 25 characters or when isNumeric holds for it.
bool badName(const QString &name, bool required)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return required;
    return trimmed.size() > expectedLimits::kName || isNumeric(trimmed);
}

// Only ASCII 0 to 9 count. An empty text passes, so a visit without a telephone number is
// accepted.
bool digitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QString expectedStateText(ExpectedState state)
{
    for (const StateName &name : kStateNames) {
        if (name.state == state)
            return name.text;
    }
    return {};
}

std::optional<ExpectedState> expectedStateOf(const QString &text)
{
    // Blanks and letter case are ignored, so " No-Show " gives NoShow; unknown text gives nothing.
    const QString key = text.trimmed().toLower();
    for (const StateName &name : kStateNames) {
        if (key == name.text)
            return name.state;
    }
    return std::nullopt;
}

QString expectedSourceText(ExpectedSource source)
{
    for (const SourceName &name : kSourceNames) {
        if (name.source == source)
            return name.text;
    }
    return {};
}

std::optional<ExpectedSource> expectedSourceOf(const QString &text)
{
    const QString key = text.trimmed().toLower();
    for (const SourceName &name : kSourceNames) {
        if (key == name.text)
            return name.source;
    }
    return std::nullopt;
}

QList<QString> expectedPurposes()
{
    return {QStringLiteral("Official"), QStringLiteral("Personal")};
}

std::optional<ExpectedCheck> firstFailedExpectedCheck(const ExpectedVisit &visit,
                                                      const QDate &today)
{
    // Only the first failure is returned, so a visit with both a bad first name and a past date is
    // reported for its name.
    if (badName(visit.firstName, true))
        return ExpectedCheck::FirstName;
    if (badName(visit.lastName, true))
        return ExpectedCheck::LastName;
    if (badName(visit.middleName, false))
        return ExpectedCheck::MiddleName;
    const QString company = visit.company.trimmed();
    if (company.size() > expectedLimits::kCompany || (!company.isEmpty() && isNumeric(company)))
        return ExpectedCheck::Company;
    const QString telephone = visit.telephone.trimmed();
    if (telephone.size() > expectedLimits::kTelephone || !digitsOnly(telephone))
        return ExpectedCheck::Telephone;
    if (!isBlank(visit.email) && !isValidEmail(visit.email.trimmed()))
        return ExpectedCheck::Email;
    // Only a blank id fails here; whether the id names an employee is left to the caller.
    if (isBlank(visit.employeeId))
        return ExpectedCheck::Host;
    // The purpose is compared exactly after trimming, so "official" fails; ExpectedVisitFile::read
    // turns it into "Official" first.
    if (!expectedPurposes().contains(visit.purpose.trimmed()))
        return ExpectedCheck::Purpose;
    if (!visit.date.isValid() || visit.date < today)
        return ExpectedCheck::Date;
    // Both times must be null, or both valid with until after from. So 09:00 to 09:00 fails, and
    // so does a from without an until.
    if (visit.from.isValid() != visit.until.isValid()
        || (visit.from.isValid() && visit.until <= visit.from))
        return ExpectedCheck::TimeWindow;
    if (visit.items.size() > expectedLimits::kText || visit.note.size() > expectedLimits::kText)
        return ExpectedCheck::TooLong;
    // Optional; when given, it must pass the entry panel's address check at arrival.
    const QString address = visit.address.trimmed();
    if (address.size() > expectedLimits::kAddress || (!address.isEmpty() && isNumeric(address)))
        return ExpectedCheck::Address;
    return std::nullopt;
}

bool expectedVisitMatches(const ExpectedVisit &visit, const QString &typed)
{
    // The text is split on spaces only, and each word may match a different field. For example,
    // "ann acme" matches a visitor Anna of Acme Ltd. Text with no words matches every visit.
    const QStringList words = typed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const bool found = visit.firstName.contains(word, Qt::CaseInsensitive)
            || visit.middleName.contains(word, Qt::CaseInsensitive)
            || visit.lastName.contains(word, Qt::CaseInsensitive)
            || visit.company.contains(word, Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

std::optional<ArrivalRefusal> arrivalRefusal(const std::optional<ExpectedVisit> &visit,
                                             const QDate &codeDay, const QDate &today)
{
    if (!visit)
        return ArrivalRefusal::Unknown;
    // The state is judged before the day, and a no-show is refused as not today.
    switch (visit->state) {
    case ExpectedState::Cancelled:
        return ArrivalRefusal::Cancelled;
    case ExpectedState::Arrived:
        return ArrivalRefusal::Arrived;
    case ExpectedState::NoShow:
        return ArrivalRefusal::NotToday;
    case ExpectedState::Expected:
        break;
    }
    // Both the invitation's day and the visit's day must be today.
    if (codeDay != today || visit->date != today)
        return ArrivalRefusal::NotToday;
    return std::nullopt;
}

QString newInvitationCode()
{
    const quint64 bits = QRandomGenerator::system()->generate64();
    QString code;
    code.reserve(kCodeLength);
    // The low 50 of the 64 random bits are used, five per character starting from the lowest. Each
    // value from 0 to 31 picks one of the 32 characters.
    for (int i = 0; i < kCodeLength; ++i)
        code.append(QLatin1Char(kCodeAlphabet[(bits >> (5 * i)) & 31]));
    return code;
}

} // namespace kest
