/*
 * Sends the journal's waiting passes to the server one by one and pairs each provisional number
 * with the gate pass number it got. For every pass, VisitStore issues it under its own token,
 * recordPair stores and audits the pair, the items and time out follow, and only then removeSent
 * takes it out of the journal. Each step commits on its own and is written to be run again after a
 * crash without storing twice; the first failure ends the send and leaves the rest in the journal.
 */
#include "visitors/ProvisionalSync.h"

#include "audit/AuditTrail.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/VisitStore.h"

namespace kest {

namespace {

// Lower case on both sides, so a number typed as p-desk-1 finds P-desk-1.
const QString kSelectPair = QStringLiteral(
    "select gatepass_num from kest_provisional_pass where lower(provisional_num) = lower(?)");
const QString kInsertPair = QStringLiteral(
    "insert into kest_provisional_pass (provisional_num, gatepass_num, desk, issued_on, "
    "issued_at, synced_on, synced_at) values (?, ?, ?, ?, ?, ?, ?)");

} // namespace

ProvisionalSync::ProvisionalSync(QSqlDatabase db, ProvisionalJournal &journal, const Clock &clock,
                                 QString user)
    : m_db(std::move(db))
    , m_journal(journal)
    , m_clock(clock)
    , m_user(std::move(user))
{
}

DbResult<std::optional<qint64>> ProvisionalSync::realNumberOf(const QSqlDatabase &db,
                                                              const QString &provisionalNumber)
{
    // Spaces around a typed number are dropped before the lookup.
    return queryFirstRow(db, kSelectPair, {provisionalNumber.trimmed()},
                         [](const QSqlQuery &query) { return query.value(0).toLongLong(); });
}

DbStatus ProvisionalSync::recordPair(const QString &provisionalNumber, qint64 gatePassNumber) const
{
    // The sync time is taken once, before any rerun, so a repeated try stores the same synced
    // time.
    const QDateTime now = m_clock.now();
    // Sent again after a crash: the pair is found and nothing is added.
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
        const auto stored = realNumberOf(m_db, provisionalNumber);
        if (!stored.ok())
            return stored.status();
        // A pair already stored for a different gate pass means another desk used the same
        // provisional number: an error, never a second pair.
        if (stored.value) {
            if (*stored.value == gatePassNumber)
                return {};
            return makeError(tr("The provisional pass %1 was already stored as gate pass %2; "
                                "two desks may carry the same name.")
                                 .arg(provisionalNumber)
                                 .arg(*stored.value));
        }
        const QString desk = m_journal.desk();
        const auto pass = m_journal.pass(provisionalNumber);
        if (!pass.ok())
            return pass.status();
        // When the journal no longer holds the pass, an invalid date and time are passed for its
        // issue.
        const QDate issuedOn = pass.value ? pass.value->visit.meetingDate : QDate();
        const QTime issuedAt = pass.value ? pass.value->visit.timeIn : QTime();
        if (const DbStatus inserted =
                runStatement(query, kInsertPair,
                             {provisionalNumber, gatePassNumber, sqlText(desk), sqlDate(issuedOn),
                              sqlTime(issuedAt), sqlDate(now.date()), sqlTime(now.time())});
            !inserted.ok())
            return inserted;
        return AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::ProvisionalPassNumbered, QString::number(gatePassNumber),
             QStringLiteral("provisional pass %1 of desk %2").arg(provisionalNumber, desk)});
    });
}

DbResult<QList<NumberedPass>> ProvisionalSync::sendJournal(
    const std::function<void(const NumberedPass &)> &sent)
{
    const auto waiting = m_journal.waiting();
    if (!waiting.ok())
        return waiting.status();
    QList<NumberedPass> numbered;
    const VisitStore store(m_db, m_user);
    for (const ProvisionalPass &pass : waiting.value) {
        // The token finds a pass a crashed sync stored already: it keeps its number.
        // With the watch-list match the desk let through, and its expected visit marked
        // arrived (where it still is expected), in the pass's own transaction.
        const auto number = store.issue(pass.visit, pass.issueToken, pass.watchListOverride);
        if (!number.ok())
            return number.status();
        // The pair is stored before items and time out; a crash between issue and this point is
        // settled on the next try, whose issue finds the same number through the token and stores
        // the pair then.
        if (const DbStatus paired = recordPair(pass.provisionalNumber, number.value); !paired.ok())
            return paired;
        // Items are stored only when some were recorded; itemTotal none leaves the real pass
        // without items.
        if (pass.itemTotal) {
            if (const DbStatus items = store.storeItems(number.value, pass.items, *pass.itemTotal);
                !items.ok())
                return items;
        }
        // The gate may record the time out while the pass is being sent: the pass leaves the
        // journal only as it was sent, else its time out follows first.
        ProvisionalPass current = pass;
        // Example: the send reads P-x-3 without a time out, then the gate records one. removeSent
        // finds the journal differs and returns false, the loop reads P-x-3 again, stores that
        // time out on the real pass and tries the removal once more.
        for (;;) {
            if (current.timeOut) {
                if (const DbStatus out = store.recordTimeOut(number.value, *current.timeOut,
                                                             current.returnedSerials);
                    !out.ok())
                    return out;
            }
            const auto removed = m_journal.removeSent(current);
            if (!removed.ok())
                return removed.status();
            if (removed.value)
                break;
            const auto again = m_journal.pass(pass.provisionalNumber);
            if (!again.ok())
                return again.status();
            if (!again.value)
                return DbStatus(makeError(tr("The provisional pass %1 left the journal while it "
                                             "was being sent.")
                                              .arg(pass.provisionalNumber)));
            current = *again.value;
        }
        // Appended only after the pass left the journal, so the list never names a pass still
        // waiting.
        numbered.append({pass.provisionalNumber, number.value});
        if (sent)
            sent(numbered.last());
    }
    return numbered;
}

} // namespace kest
