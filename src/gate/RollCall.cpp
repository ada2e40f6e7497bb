/*
 * Turns lists into Report values for printing. rollCallReport makes one row per pass in the order
 * given. It names the department only where the group changes (ignoring case), puts the date
 * before the time in for passes of another day, and ends each row with an empty box to tick.
 * itemsNotReturnedReport makes one row per item.
 */
#include "gate/RollCall.h"

#include "data/Values.h"

namespace kest {

Report rollCallReport(const QList<OnSitePass> &passes, const QDateTime &madeAt,
                      const QString &caption)
{
    Report report;
    report.layout = ReportLayout::RollCall;
    // %n takes the pass count, and %1 and %2 are the date and time the list was made.
    report.note = Report::tr("Made %1 at %2, %n on site", nullptr, int(passes.size()))
                      .arg(formatDate(madeAt.date(), DateForm::DayMonthYearHyphen),
                           formatTime(madeAt.time()));
    report.warning = caption;
    const QString noDepartment = Report::tr("(no department)");
    QString group;
    bool first = true;
    report.rows.reserve(passes.size());
    for (const OnSitePass &pass : passes) {
        const QString department = pass.department.isEmpty() ? noDepartment : pass.department;
        // The comparison ignores case, so "Sales" followed by "sales" stays one group, and the
        // first pass always opens a group.
        const bool opensGroup = first || department.compare(group, Qt::CaseInsensitive) != 0;
        first = false;
        group = department;
        // A pass of an earlier day shows its date with the time in.
        const QString in = pass.meetingDate == madeAt.date()
            ? formatTime(pass.timeIn)
            : formatDate(pass.meetingDate, DateForm::DayMonthYearHyphen) + QLatin1Char(' ')
                + formatTime(pass.timeIn);
        report.rows.append({opensGroup ? department : QString(), pass.numberText(),
                            pass.visitorName, pass.company, pass.host, in,
                            pass.items.join(QStringLiteral(", ")), QStringLiteral("[ ]")});
    }
    return report;
}

Report itemsNotReturnedReport(const QList<ItemNotReturned> &items, const QDateTime &madeAt)
{
    Report report;
    report.layout = ReportLayout::ItemsNotReturned;
    report.note = Report::tr("Made %1 at %2")
                      .arg(formatDate(madeAt.date(), DateForm::DayMonthYearHyphen),
                           formatTime(madeAt.time()));
    for (const ItemNotReturned &row : items) {
        // A pass with several items gives several rows, each repeating its number.
        report.rows.append({QString::number(row.gatePassNumber), row.visitorName,
                            formatDate(row.meetingDate, DateForm::DayMonthYearHyphen),
                            formatTime(row.timeOut), row.item.serial, row.item.description});
    }
    return report;
}

} // namespace kest
