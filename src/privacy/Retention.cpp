/*
 * Keeps the shared retention setting and makes visits older than a cutoff anonymous.
 * RetentionSetting reads the days from kest_site_setting and replaces them with a delete and then
 * an insert, writing the audit entry in the same change. VisitAnonymiser finds the lowest and
 * highest gate pass numbers of the visits still to change. It then walks that range in steps of
 * kBatchNumbers, each step its own change. The last step also rewrites the report staging tables
 * and writes the audit entry with the total.
 */
#include "privacy/Retention.h"

#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Transaction.h"
#include "data/Values.h"

namespace kest {

namespace {

const QString kRetentionName = QStringLiteral("retention_days");
const QString kSelectSetting = QStringLiteral("select value from kest_site_setting where name = ?");
const QString kDeleteSetting = QStringLiteral("delete from kest_site_setting where name = ?");
const QString kInsertSetting =
    QStringLiteral("insert into kest_site_setting (name, value) values (?, ?)");

// The visits to change: before the cutoff and not anonymous yet.
const QString kRange = QStringLiteral(R"(
select min(gatepass_num), max(gatepass_num) from visitor_information
where meeting_date < ? and coalesce(first_name, '') <> ?)");
// The where clause repeats kRange's date and mark tests, so numbers inside the range that belong
// to newer or already anonymous visits are left as they are.
const QString kAnonymiseVisits = QStringLiteral(R"(
update visitor_information
set first_name = ?, middle_name = '', last_name = ?, address = ?, vist_company = ?,
  contact_no = ''
where gatepass_num >= ? and gatepass_num < ? and meeting_date < ?
  and coalesce(first_name, '') <> ?)");
// The reports' staging tables keep the rows of the last report made.
const QString kAnonymiseVisitorReport = QStringLiteral(R"(
update temp set visitor_first_name = ?, visitor_middle_name = '', visitor_last_name = ?,
  company = ?
where meeting_date < ?)");
const QString kAnonymiseGatePassReport = QStringLiteral(R"(
update temp2 set vist_first = ?, vist_middle = '', vist_last = ?, company = ?
where meeting_date < ?)");

} // namespace

RetentionSetting::RetentionSetting(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

QString RetentionSetting::textOf(std::optional<int> days)
{
    return days ? QString::number(*days) : QStringLiteral("off");
}

DbResult<std::optional<int>> RetentionSetting::days() const
{
    const auto stored = queryFirstRow(m_db, kSelectSetting, {kRetentionName},
                                      [](const QSqlQuery &query) { return query.value(0); });
    if (!stored.ok())
        return stored.status();
    if (!stored.value)
        return std::optional<int>();
    bool number = false;
    // Trimmed first, so a stored " 30 " reads as 30; "0", "-5" or "abc" read as off.
    const int days = textFromSql(*stored.value).trimmed().toInt(&number);
    // A value that is not a number of days leaves retention off.
    if (!number || days <= 0)
        return std::optional<int>();
    return std::optional<int>(days);
}

DbStatus RetentionSetting::setDays(std::optional<int> days) const
{
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbStatus {
        // The old value is read first so that the audit entry can name it, for example "365 ->
        // off" when days is none.
        const auto before = this->days();
        if (!before.ok())
            return before.status();
        // Deleting before inserting stores the value whether or not a row existed; with days none
        // only the delete runs, which turns retention off.
        if (const DbStatus removed = runStatement(query, kDeleteSetting, {kRetentionName});
            !removed.ok())
            return removed;
        if (days) {
            if (const DbStatus stored =
                    runStatement(query, kInsertSetting, {kRetentionName, QString::number(*days)});
                !stored.ok())
                return stored;
        }
        return AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::SettingsChanged, QStringLiteral("retention"),
             QStringLiteral("%1 -> %2").arg(textOf(before.value), textOf(days))});
    });
}

VisitAnonymiser::VisitAnonymiser(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<qint64> VisitAnonymiser::anonymiseOlderThan(int days, const QDate &today) const
{
    // Only visits dated strictly before the cutoff are changed, so with 30 days a visit exactly 30
    // days before today keeps its data.
    return anonymiseBefore(today.addDays(-days));
}

DbResult<qint64> VisitAnonymiser::anonymiseBefore(const QDate &cutoff,
                                                  const std::function<void(qint64)> &progress) const
{
    const auto range =
        queryFirstRow(m_db, kRange, {sqlDate(cutoff), kMark}, [](const QSqlQuery &query) {
            return std::pair(query.value(0), query.value(1));
        });
    if (!range.ok())
        return range.status();
    // With nothing to change, min() gives a row of NULLs: the answer is 0, no batch runs, no audit
    // entry is written, and progress is never told.
    if (!range.value || range.value->first.isNull())
        return qint64(0);
    const qint64 first = range.value->first.toLongLong();
    const qint64 last = range.value->second.toLongLong();
    if (progress)
        progress(0);

    qint64 done = 0;
    // For example, with first 12000, last 22500 and batches of 5000, the ranges are [12000,
    // 17000), [17000, 22000) and [22000, 22501); only the third has `to` past `last`, so it is the
    // last batch.
    for (qint64 from = first; from <= last; from += kBatchNumbers) {
        const qint64 to = std::min(from + kBatchNumbers, last + 1);
        const bool lastBatch = to > last;
        // Made again only when the server rolled it back: the count and the entry stay true.
        const auto changed = changeWithReconnect(
            m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<qint64> {
                if (const DbStatus updated = runStatement(
                        query, kAnonymiseVisits,
                        {kMark, kMark, kMark, kMark, from, to, sqlDate(cutoff), kMark});
                    !updated.ok())
                    return updated;
                const qint64 rows = query.numRowsAffected();
                // Earlier batches commit only the visit update; the staging tables and the audit
                // entry wait for the last batch.
                if (!lastBatch)
                    return rows;
                for (const QString &staging : {kAnonymiseVisitorReport, kAnonymiseGatePassReport}) {
                    if (const DbStatus updated =
                            runStatement(query, staging, {kMark, kMark, kMark, sqlDate(cutoff)});
                        !updated.ok())
                        return updated;
                }
                // When no batch changed a row, the staging tables are still rewritten, but no
                // audit entry is written.
                if (done + rows == 0)
                    return rows;
                if (const DbStatus audited = AuditTrail(m_db).append(
                        query,
                        {m_user, AuditAction::Anonymised, QStringLiteral("retention"),
                         QStringLiteral("%1 visits before %2")
                             .arg(done + rows)
                             .arg(cutoff.toString(Qt::ISODate))});
                    !audited.ok())
                    return audited;
                return rows;
            });
        if (!changed.ok()) {
            // The batches committed stay anonymous: the trail says how many before telling
            // of the failure.
            if (done > 0) {
                // The result is ignored: the failure returned is the batch's own, not this
                // entry's.
                [[maybe_unused]] const DbStatus recorded = AuditTrail(m_db).record(
                    {m_user, AuditAction::Anonymised, QStringLiteral("retention"),
                     QStringLiteral("%1 visits before %2, then stopped")
                         .arg(done)
                         .arg(cutoff.toString(Qt::ISODate))});
            }
            return changed.status();
        }
        // `done` grows only after a batch commits, so on a failure it counts just the batches
        // already committed.
        done += changed.value;
        if (progress)
            progress(done);
    }
    return done;
}

} // namespace kest
