/*
 * Builds the Expected and Arrived report in two steps. The instance overload reads the announced
 * visits of a date range and the host employees through ExpectedVisitStore, stopping at the first
 * failed read. The static overload needs no database: it reclassifies overdue expected visits,
 * counts each state, and writes one row per visit plus a summary note. Either overload can be
 * called, since the static one takes plain lists.
 */
#include "reports/ExpectedArrived.h"

#include "data/Values.h"
#include "expected/ExpectedVisitStore.h"

#include <QStringList>

namespace kest {

namespace {

// simplified() trims the ends and collapses runs of blanks, so an empty middle name leaves no
// double blank: {"Ann", "", "Lee"} joins to "Ann  Lee" and prints as "Ann Lee".
QString nameOf(const QStringList &parts) { return parts.join(QLatin1Char(' ')).simplified(); }

QString hostOf(const QList<Employee> &hosts, const QString &employeeId)
{
    // This is a linear scan that ignores case in the id, and the first matching host wins.
    for (const Employee &host : hosts) {
        if (host.id.compare(employeeId, Qt::CaseInsensitive) == 0)
            return nameOf({host.firstName, host.middleName, host.lastName});
    }
    // An id no host matches is printed as the id itself, so the host cell is never left empty for
    // a known id.
    return employeeId;
}

} // namespace

ExpectedArrived::ExpectedArrived(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<Report> ExpectedArrived::report(const QDate &from, const QDate &last,
                                         const QDate &today) const
{
    const ExpectedVisitStore store(m_db);
    const auto visits = store.visitsBetween(from, last);
    // A failed read returns its status alone, and no partial report is built.
    if (!visits.ok())
        return visits.status();
    const auto hosts = store.hosts();
    if (!hosts.ok())
        return hosts.status();
    return report(visits.value, hosts.value, from, last, today);
}

Report ExpectedArrived::report(const QList<ExpectedVisit> &visits, const QList<Employee> &hosts,
                               const QDate &from, const QDate &last, const QDate &today)
{
    Report report;
    report.layout = ReportLayout::ExpectedArrived;
    int arrived = 0;
    int cancelled = 0;
    int noShows = 0;
    int expected = 0;
    for (const ExpectedVisit &visit : visits) {
        ExpectedState state = visit.state;
        // Only the reported state changes, not the stored one. With today as the 10th, a visit
        // dated the 9th and still Expected counts as NoShow, while one dated the 10th stays
        // Expected.
        if (state == ExpectedState::Expected && visit.date < today)
            state = ExpectedState::NoShow;
        switch (state) {
        case ExpectedState::Expected:
            ++expected;
            break;
        case ExpectedState::Arrived:
            ++arrived;
            break;
        case ExpectedState::Cancelled:
            ++cancelled;
            break;
        case ExpectedState::NoShow:
            ++noShows;
            break;
        }
        // A visit with no valid start time has no window and prints "any time". Otherwise both
        // times print as HH:mm, for example "09:30-11:00".
        const QString window = visit.from.isValid()
            ? QStringLiteral("%1-%2").arg(visit.from.toString(QStringLiteral("HH:mm")),
                                          visit.until.toString(QStringLiteral("HH:mm")))
            : tr("any time");
        // A gate pass number is printed only for an arrived visit, so the other states leave that
        // cell empty.
        report.rows.append(
            {formatDate(visit.date, DateForm::DayMonthYearHyphen), window,
             nameOf({visit.firstName, visit.middleName, visit.lastName}), visit.company,
             hostOf(hosts, visit.employeeId), expectedStateText(state),
             state == ExpectedState::Arrived ? QString::number(visit.gatePassNumber) : QString(),
             visit.announcedBy});
    }
    // The "announced" figure is visits.size(), the number of rows. The two dates fill %1 and %2 in
    // one arg() call, and the counts then fill %3 to %7 in order.
    report.note = tr("%1 to %2: %3 announced, %4 arrived, %5 cancelled, %6 no-show, %7 still "
                     "expected")
                      .arg(formatDate(from, DateForm::DayMonthYearHyphen),
                           formatDate(last, DateForm::DayMonthYearHyphen))
                      .arg(visits.size())
                      .arg(arrived)
                      .arg(cancelled)
                      .arg(noShows)
                      .arg(expected);
    return report;
}

} // namespace kest
