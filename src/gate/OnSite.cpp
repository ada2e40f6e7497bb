/*
 * Builds the list of visitors still inside: every pass without a time out and not voided, with
 * visitor, company, host, department and the items each still carries. passes reads the passes,
 * indexes them by number, attaches item rows from a second statement, then orders the list with
 * sortForList. OnSitePass supplies what the list shows: the number, the hours inside and whether
 * the pass is past closing.
 */
#include "gate/OnSite.h"

#include "data/Values.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace kest {

namespace {

// The host and department come from the masters as they are now; a visit whose employee is
// no longer on record still shows (without host and department).
const QString kSelectOpenPasses = QStringLiteral(R"(
select v.gatepass_num, v.first_name, v.middle_name, v.last_name, v.vist_company,
       e.first_name, e.middle_name, e.last_name, d.dept_name, v.meeting_date, v.timein, v.emp_id
from visitor_information v
left join empmast e on lower(e.emp_id) = lower(v.emp_id)
left join dept_mast d on lower(d.dept_code) = lower(e.dept_code)
where v.timeout is null and v.gatepass_num is not null
  and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num))");

// The items still recorded on the open passes, in the order stored.
const QString kSelectOpenItems = QStringLiteral(R"(
select i.gatepass_no, i.item1, i.item1SrNo
from itemdetail i, visitor_information v
where v.gatepass_num = i.gatepass_no and v.timeout is null
  and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num))");

// Blank parts are skipped and the others trimmed: "Ana", " ", "Ruiz " gives "Ana Ruiz"; all blank
// gives an empty string.
QString joinedName(const QString &first, const QString &middle, const QString &last)
{
    QStringList parts;
    for (const QString &part : {first, middle, last}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString OnSitePass::numberText() const
{
    return provisionalNumber.isEmpty() ? QString::number(gatePassNumber) : provisionalNumber;
}

void OnSite::sortForList(QList<OnSitePass> &passes)
{
    // stable_sort keeps entries that tie on every key, such as two passes with number 0 and the
    // same time in, in their incoming order.
    std::stable_sort(passes.begin(), passes.end(), [](const OnSitePass &a, const OnSitePass &b) {
        // The comparison is true only when a has a department and b has none, so passes without a
        // department go last.
        if (a.department.isEmpty() != b.department.isEmpty())
            return b.department.isEmpty();
        // Case-insensitive, so "accounts" and "Accounts" group together, before "Admin".
        if (const int byDept = a.department.compare(b.department, Qt::CaseInsensitive))
            return byDept < 0;
        if (a.cameIn() != b.cameIn())
            return a.cameIn() < b.cameIn();
        return a.gatePassNumber < b.gatePassNumber;
    });
}

double OnSitePass::hoursOnSite(const QDateTime &now) const
{
    const qint64 seconds = std::max<qint64>(0, cameIn().secsTo(now));
    // Dividing the seconds by 360 gives tenths of an hour. For example, 5,580 s is 15.5 tenths,
    // which rounds to 16 and shows as 1.6. A time in later than now counts as 0.
    return std::round(seconds / 360.0) / 10.0;
}

bool OnSitePass::pastClosing(const QDateTime &now, const QTime &closingTime) const
{
    // With closing at 18:00, a pass of an earlier day is always past closing; one of today is past
    // closing from 18:00:00 on.
    return meetingDate < now.date() || (meetingDate == now.date() && now.time() >= closingTime);
}

OnSite::OnSite(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QString OnSite::passesStatement() { return kSelectOpenPasses; }

DbResult<QList<OnSitePass>> OnSite::passes() const
{
    auto read = queryRows(m_db, kSelectOpenPasses, {}, [](const QSqlQuery &q) {
        OnSitePass pass;
        pass.gatePassNumber = q.value(0).toLongLong();
        pass.visitorName =
            joinedName(textFromSql(q.value(1)), textFromSql(q.value(2)), textFromSql(q.value(3)));
        pass.company = textFromSql(q.value(4));
        pass.host =
            joinedName(textFromSql(q.value(5)), textFromSql(q.value(6)), textFromSql(q.value(7)));
        // Trimmed, so a whitespace-only department sorts with those that have none.
        pass.department = textFromSql(q.value(8)).trimmed();
        pass.meetingDate = dateFromSql(q.value(9));
        pass.timeIn = timeFromSql(q.value(10));
        pass.employeeId = textFromSql(q.value(11)).trimmed();
        return pass;
    });
    if (!read.ok())
        return read;
    QList<OnSitePass> &passes = read.value;

    QHash<qint64, qsizetype> byNumber;
    for (qsizetype i = 0; i < passes.size(); ++i)
        byNumber.insert(passes.at(i).gatePassNumber, i);
    const DbStatus items = forEachRow(m_db, kSelectOpenItems, {}, [&](const QSqlQuery &q) {
        const auto at = byNumber.constFind(q.value(0).toLongLong());
        const QString serial = textFromSql(q.value(1)).trimmed();
        const QString description = textFromSql(q.value(2)).trimmed();
        // Slots left empty when the items were entered are not items.
        if (at != byNumber.constEnd() && !(serial.isEmpty() && description.isEmpty())) {
            // With a serial number the item reads "description (serial)", for example "Laptop
            // (X1)"; without one, it is just the description.
            passes[*at].items << (serial.isEmpty()
                                      ? description
                                      : QStringLiteral("%1 (%2)").arg(description, serial));
        }
        return true;
    });
    if (!items.ok())
        return items;

    // passes refers into read.value, so sorting it here orders the result returned.
    sortForList(passes);
    return read;
}

} // namespace kest
