/*
 * Builds the pass register. entries() makes one entry for every number of a range, capped at
 * kMaxNumbers, then fills the entries from the visit table, the audit trail and five kest tables.
 * Each query finds its entry by gate pass number. The reads run in a fixed order, and the trail
 * comes after the visits so that its issue time replaces the visit's time in. report() turns the
 * entries into printed rows, counts and reddens the missing ones, and uses statusOf() for the
 * status column.
 */
#include "reports/PassRegister.h"

#include "audit/AuditTrail.h"
#include "data/Values.h"

#include <algorithm>

namespace kest {

namespace {

// The visits give the stored flag, the issue date with the time in, and the time out.
const QString kSelectVisits =
    QStringLiteral("select gatepass_num, meeting_date, timein, timeout from visitor_information "
                   "where gatepass_num between ? and ?");
// The order by copy_no and then by time fills each entry's printed and reprinted lists in copy
// order and, within a copy, in time order.
const QString kSelectPrints = QStringLiteral(
    "select gatepass_num, copy_no, printed_on, printed_at from kest_pass_print "
    "where gatepass_num between ? and ? order by gatepass_num, copy_no, printed_on, printed_at");
const QString kSelectVoids = QStringLiteral(
    "select gatepass_num, voided_on, voided_at, voided_by, reason from kest_pass_void "
    "where gatepass_num between ? and ?");
const QString kSelectClosed =
    QStringLiteral("select gatepass_num, closed_on from kest_pass_closed_by_desk "
                   "where gatepass_num between ? and ?");
const QString kSelectImported =
    QStringLiteral("select gatepass_num, legacy_number from kest_pass_imported "
                   "where gatepass_num between ? and ?");
const QString kSelectProvisional =
    QStringLiteral("select gatepass_num, provisional_num from kest_provisional_pass "
                   "where gatepass_num between ? and ?");
// The trail names a pass by its number as text: the numbers are asked for in batches.
constexpr int kSubjectsPerQuery = 500;

// Every timestamp of the register prints this way: the date, a blank, then the time.
QString shownDateTime(const QDateTime &when)
{
    return formatDate(when.date(), DateForm::DayMonthYearHyphen) + QLatin1Char(' ')
        + formatTime(when.time());
}

// A value that does not parse gives an invalid QDateTime, which report() prints as an empty cell.
QDateTime localFromTrail(const QString &recordedAt)
{
    QDateTime utc = QDateTime::fromString(recordedAt, Qt::ISODateWithMs);
    if (!utc.isValid())
        return {};
    utc = utc.toLocalTime();
    // Whole seconds, as every other time of the desk.
    const QTime time = utc.time();
    // The milliseconds are dropped, so 10:20:30.789 becomes 10:20:30.
    return QDateTime(utc.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

PassRegister::PassRegister(QSqlDatabase db)
    : m_db(std::move(db))
{
}

DbResult<QList<PassRegisterEntry>> PassRegister::entries(qint64 from, qint64 to) const
{
    // A reversed range gives an empty list, not an error.
    if (to < from)
        return QList<PassRegisterEntry>();
    // The range is shortened to kMaxNumbers numbers: from 1 to 500000 becomes 1 to 100000.
    to = std::min(to, from + kMaxNumbers - 1);
    // Every number gets an entry up front, so a number that no query returns still appears, with
    // stored left false.
    QList<PassRegisterEntry> all(qsizetype(to - from + 1));
    for (qint64 number = from; number <= to; ++number)
        all[qsizetype(number - from)].gatePassNumber = number;
    // This maps a number to its index number - from. Every query below selects only numbers inside
    // from..to, and that keeps the index in range.
    const auto entryOf = [&](const QVariant &number) -> PassRegisterEntry & {
        return all[qsizetype(number.toLongLong() - from)];
    };
    const QVariantList range = {from, to};
    // This wraps forEachRow so that each reader needs no return value; the wrapper always answers
    // true.
    const auto each = [&](const QString &sql, const QVariantList &values, auto read) {
        return forEachRow(m_db, sql, values, [&](const QSqlQuery &query) {
            read(query);
            return true;
        });
    };

    // The first failed read returns its status, and the partly filled list is discarded.
    if (const DbStatus read = each(kSelectVisits, range,
                                   [&](const QSqlQuery &query) {
                                       PassRegisterEntry &entry = entryOf(query.value(0));
                                       entry.stored = true;
                                       entry.issuedAt = QDateTime(dateFromSql(query.value(1)),
                                                                  timeFromSql(query.value(2)));
                                       // A null timeout leaves timedOut empty, so the pass counts
                                       // as still open unless it was voided or closed.
                                       if (!query.value(3).isNull())
                                           entry.timedOut = timeFromSql(query.value(3));
                                   });
        !read.ok())
        return read;

    // The trail's entry, when there is one, says when, where and by whom.
    const QString issued = auditActionName(AuditAction::PassIssued);
    // The batches follow the range: from 1 to 1200 gives 1-500, 501-1000 and 1001-1200.
    for (qint64 first = from; first <= to; first += kSubjectsPerQuery) {
        const qint64 last = std::min(to, first + kSubjectsPerQuery - 1);
        // The action is bound first, to match "action = ?", and then each number as text, to match
        // one "?" of the in-list.
        QVariantList values = {issued};
        QStringList marks;
        for (qint64 number = first; number <= last; ++number) {
            values << QString::number(number);
            marks << QStringLiteral("?");
        }
        // The order by seq means that when several trail entries name one number, the last one
        // read overwrites the others.
        const QString sql = QStringLiteral("select subject, recorded_at, desk, user_name "
                                           "from kest_audit where action = ? and subject in (%1) "
                                           "order by seq")
                                .arg(marks.join(QLatin1Char(',')));
        if (const DbStatus read =
                each(sql, values,
                     [&](const QSqlQuery &query) {
                         // The subject is turned from text to a number. Only subjects of this
                         // batch are selected, so the index stays in range.
                         PassRegisterEntry &entry = entryOf(query.value(0).toString().toLongLong());
                         // This overwrites the visit's time. It also fills issuedAt, desk and user
                         // for a missing number, whose stored flag stays false.
                         entry.issuedAt = localFromTrail(query.value(1).toString());
                         entry.desk = textFromSql(query.value(2));
                         entry.user = textFromSql(query.value(3));
                     });
            !read.ok())
            return read;
    }

    if (const DbStatus read =
            each(kSelectPrints, range,
                 [&](const QSqlQuery &query) {
                     PassRegisterEntry &entry = entryOf(query.value(0));
                     // Copy 0 is the first slip and goes to printed; any other copy number goes to
                     // reprinted.
                     const QDateTime at(dateFromSql(query.value(2)), timeFromSql(query.value(3)));
                     (query.value(1).toInt() == 0 ? entry.printed : entry.reprinted).append(at);
                 });
        !read.ok())
        return read;
    if (const DbStatus read = each(kSelectVoids, range,
                                   [&](const QSqlQuery &query) {
                                       PassRegisterEntry &entry = entryOf(query.value(0));
                                       entry.voidedAt = QDateTime(dateFromSql(query.value(1)),
                                                                  timeFromSql(query.value(2)));
                                       entry.voidedBy = textFromSql(query.value(3));
                                       entry.voidReason = textFromSql(query.value(4));
                                   });
        !read.ok())
        return read;
    if (const DbStatus read = each(kSelectClosed, range,
                                   [&](const QSqlQuery &query) {
                                       entryOf(query.value(0)).closedByDesk =
                                           dateFromSql(query.value(1));
                                   });
        !read.ok())
        return read;
    if (const DbStatus read = each(kSelectImported, range,
                                   [&](const QSqlQuery &query) {
                                       PassRegisterEntry &entry = entryOf(query.value(0));
                                       // An imported pass with a null legacy number still has
                                       // imported set to true, with importedFrom left empty.
                                       entry.imported = true;
                                       entry.importedFrom = textFromSql(query.value(1));
                                   });
        !read.ok())
        return read;
    if (const DbStatus read = each(kSelectProvisional, range,
                                   [&](const QSqlQuery &query) {
                                       entryOf(query.value(0)).provisionalNumber =
                                           textFromSql(query.value(1));
                                   });
        !read.ok())
        return read;
    return all;
}

// The first part is exactly one of void, timed out, closed by the desk, or open, checked in that
// order: a voided pass that also timed out shows only "void". The import and outage notes are
// added after it, joined by "; ", as in "timed out 10:20:30; issued during an outage as P12".
QString PassRegister::statusOf(const PassRegisterEntry &entry)
{
    // A missing number shows "missing" alone, even when the trail gave it an issue time.
    if (!entry.stored)
        return tr("missing");
    QStringList status;
    if (entry.voidedAt)
        status << tr("void");
    else if (entry.timedOut)
        status << tr("timed out %1").arg(formatTime(*entry.timedOut));
    else if (entry.closedByDesk)
        status << tr("closed by the desk %1")
                      .arg(formatDate(*entry.closedByDesk, DateForm::DayMonthYearHyphen));
    else
        status << tr("open");
    if (entry.imported)
        status << (entry.importedFrom.isEmpty()
                       ? tr("imported (no old number)")
                       : tr("imported (old number %1)").arg(entry.importedFrom));
    if (!entry.provisionalNumber.isEmpty())
        status << tr("issued during an outage as %1").arg(entry.provisionalNumber);
    return status.join(QStringLiteral("; "));
}

Report PassRegister::report(const QList<PassRegisterEntry> &entries, qint64 from, qint64 to,
                            const QDateTime &madeAt)
{
    Report report;
    report.layout = ReportLayout::PassRegister;
    int missing = 0;
    for (const PassRegisterEntry &entry : entries) {
        if (!entry.stored)
            ++missing;
    }
    // %n takes the plural form from missing. The range and the time the register was made then
    // fill %1 to %3.
    report.note = tr("Numbers %1 to %2, made %3, %n missing", nullptr, missing)
                      .arg(from)
                      .arg(to)
                      .arg(shownDateTime(madeAt));
    // An empty list gives an empty cell; otherwise the count comes first, so two prints show "2: "
    // followed by both times.
    const auto times = [](const QList<QDateTime> &list) {
        QStringList shown;
        for (const QDateTime &when : list)
            shown << shownDateTime(when);
        return list.isEmpty()
            ? QString()
            : QStringLiteral("%1: %2").arg(list.size()).arg(shown.join(QStringLiteral(", ")));
    };
    for (const PassRegisterEntry &entry : entries) {
        // The index is taken before the append, so it is the position this row gets in rows.
        if (!entry.stored)
            report.redRows.append(int(report.rows.size()));
        const QString voided = entry.voidedAt
            ? tr("%1 by %2: %3")
                  .arg(shownDateTime(*entry.voidedAt), entry.voidedBy, entry.voidReason)
            : QString();
        // This gives eight cells per row, in heading order. An invalid issue time prints as an
        // empty cell.
        report.rows.append({QString::number(entry.gatePassNumber),
                            entry.issuedAt.isValid() ? shownDateTime(entry.issuedAt) : QString(),
                            entry.desk, entry.user, times(entry.printed), times(entry.reprinted),
                            voided, statusOf(entry)});
    }
    return report;
}

} // namespace kest
