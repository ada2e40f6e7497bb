/*
 * Marks, at the configured end of day, every pass still open and not voided as closed by the desk,
 * with one audit entry per pass marked, and lists a day's marks for the morning review. timeOf
 * reads the setting, markOpenPasses writes the marks and audit entries in one change through m_db,
 * and markedOn reads the marks back. The marks live in their own table, so passes keep no time
 * out.
 */
#include "gate/EndOfDay.h"

#include "audit/AuditTrail.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "desk/Settings.h"

#include <algorithm>

namespace kest {

namespace {

// Text in "HH:mm" form, read by timeOf; an absent or unparseable value means end of day is off.
const QString kEndOfDayKey = QStringLiteral("gate/endOfDay");

// A pass already marked is left alone; the unique index stops two desks marking it twice.
const QString kMarkOpenPasses = QStringLiteral(R"(
insert into kest_pass_closed_by_desk (gatepass_num, closed_on, closed_at)
select v.gatepass_num, ?, ? from visitor_information v
where v.timeout is null and v.gatepass_num is not null and v.meeting_date <= ?
  and not exists (select 1 from kest_pass_closed_by_desk k where k.gatepass_num = v.gatepass_num)
  and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num)
on conflict (gatepass_num) do nothing
returning gatepass_num)");

// A mark drops out of the review once its pass gets a time out or is voided.
const QString kSelectMarkedOn = QStringLiteral(R"(
select k.gatepass_num from kest_pass_closed_by_desk k, visitor_information v
where k.closed_on = ? and v.gatepass_num = k.gatepass_num and v.timeout is null
  and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num)
order by k.gatepass_num)");

} // namespace

EndOfDay::EndOfDay(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

std::optional<QTime> EndOfDay::timeOf(const Settings &settings)
{
    const QTime time =
        QTime::fromString(settings.value(kEndOfDayKey).toString(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

DbResult<int> EndOfDay::markOpenPasses(const QDateTime &now, const QTime &endOfDay) const
{
    // Before the time, for example 17:59 with an end of 18:00, nothing is read or written and 0 is
    // returned.
    if (now.time() < endOfDay)
        return 0;
    // Milliseconds are dropped: at 18:05:30.250 the mark carries 18:05:30.
    const QTime at(now.time().hour(), now.time().minute(), now.time().second());
    // Running it twice marks nothing more: it is made again after a lost connection.
    return changeWithReconnect(
        m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbResult<int> {
            // The first and third parameters are both today's date: the mark's date, and the
            // latest meeting date included, so open passes of earlier days are marked too.
            if (const DbStatus marked =
                    runStatement(query, kMarkOpenPasses,
                                 {sqlDate(now.date()), sqlTime(at), sqlDate(now.date())});
                !marked.ok())
                return marked;
            // The returning clause yields only rows actually inserted, so passes skipped by the
            // conflict clause are neither counted nor audited.
            QList<qint64> numbers;
            while (query.next())
                numbers.append(query.value(0).toLongLong());
            // Audit entries are written in pass number order.
            std::sort(numbers.begin(), numbers.end());
            // One entry for each pass marked, with the mark.
            const AuditTrail trail(m_db);
            const QString details =
                QStringLiteral("closed on %1 at %2")
                    .arg(sqlDate(now.date()).toString(), sqlTime(at).toString());
            for (const qint64 number : std::as_const(numbers)) {
                if (const DbStatus recorded = trail.append(
                        query,
                        {m_user, AuditAction::ClosedByDesk, QString::number(number), details});
                    !recorded.ok())
                    return recorded;
            }
            return int(numbers.size());
        });
}

DbResult<QList<qint64>> EndOfDay::markedOn(const QDate &day) const
{
    return queryRows(m_db, kSelectMarkedOn, {sqlDate(day)},
                     [](const QSqlQuery &query) { return query.value(0).toLongLong(); });
}

} // namespace kest
