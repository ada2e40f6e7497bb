#include "gate/GateExit.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "gate/ItemsNotReturned.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSync.h"

#include <QCoreApplication>

namespace kest {

GateExit::GateExit(QSqlDatabase db, const Clock &clock, Session session)
    : m_db(std::move(db))
    , m_clock(clock)
    , m_session(std::move(session))
{
}

DbResult<GatePassFound> GateExit::find(const QString &typed) const
{
    using Outcome = GatePassFound::Outcome;
    GatePassFound found;
    std::optional<qint64> number = typedPassNumber(typed);
    const QString text = typed.trimmed();
    const bool provisionalCode = PassCode::looksLikeProvisionalCode(text);
    if (!number && (provisionalCode || ProvisionalJournal::looksLikeProvisionalNumber(text))) {
        // A pass issued during an outage, named by its provisional number or code: it is
        // found under the real number it got when its desk sent it.
        QString provisional = text;
        if (provisionalCode) {
            const auto code = PassCode::ofDatabase(m_db);
            if (!code.ok())
                return code.status();
            const PassCode::ProvisionalReading reading = code.value.readProvisional(text);
            if (!reading.ok()) {
                found.outcome = Outcome::CodeRefused;
                found.codeRefusal = reading.refusal;
                return found;
            }
            provisional = reading.provisionalNumber;
            found.namedBy = PassNamedBy::Code;
        }
        const auto real = ProvisionalSync::realNumberOf(m_db, provisional);
        if (!real.ok())
            return real.status();
        if (!real.value) {
            found.outcome = Outcome::CodeRefused;
            found.codeRefusal =
                QCoreApplication::translate("kest::GateExit",
                                            "The provisional pass %1 has no gate pass number "
                                            "yet: its desk has not sent it to the database.")
                    .arg(provisional);
            return found;
        }
        number = real.value;
    }
    if (!number) {
        if (!PassCode::looksLikeCode(typed.trimmed()))
            return found; // NotAPassCode
        const auto code = PassCode::ofDatabase(m_db);
        if (!code.ok())
            return code.status();
        const PassCode::Reading reading = code.value.read(typed.trimmed());
        if (!reading.ok()) {
            found.outcome = Outcome::CodeRefused;
            found.codeRefusal = reading.refusal;
            return found;
        }
        number = reading.gatePassNumber;
        found.namedBy = PassNamedBy::Code;
    }
    found.gatePassNumber = *number;

    const auto stored = VisitStore(m_db).passAtGate(*number);
    if (!stored.ok())
        return stored.status();
    if (!stored.value) {
        found.outcome = Outcome::NotStored;
        return found;
    }
    found.pass = stored.value;

    const auto voided = PassRecords(m_db, m_clock, m_session).voidOf(*number);
    if (!voided.ok())
        return voided.status();
    if (voided.value) {
        found.outcome = Outcome::Voided;
        found.codeRefusal = PassRecords::voidedText(*voided.value);
        return found;
    }

    const auto rows = VisitStore(m_db).itemsOf(*number);
    if (!rows.ok())
        return rows.status();
    found.items = offeredItems(rows.value);
    if (!found.pass->timeOut) {
        // The items recorded at entry are expected to leave with the visitor; the guard unticks
        // one that stays.
        found.outcome = Outcome::Leaving;
        for (ExitItem &item : found.items)
            item.leaving = item.tickable;
        return found;
    }
    if (found.items.isEmpty()) {
        found.outcome = Outcome::AlreadyOut;
        return found;
    }
    // Items left on site at the time out are cleared as they are, serial number or not.
    found.outcome = Outcome::ReturningItems;
    for (ExitItem &item : found.items) {
        item.tickable = true;
        item.leaving = true;
    }
    return found;
}

QList<ExitItem> GateExit::offeredItems(const QList<CarriedItem> &rows)
{
    QList<ExitItem> items;
    for (const CarriedItem &row : rows) {
        // Slots left empty when the items were entered are not items.
        if (row.serial.trimmed().isEmpty() && row.description.trimmed().isEmpty())
            continue;
        items.append(ExitItem{row, !row.serial.trimmed().isEmpty(), false});
    }
    return items;
}

DbResult<QList<ExitItem>> GateExit::itemsOf(qint64 gatePassNumber) const
{
    const auto rows = VisitStore(m_db).itemsOf(gatePassNumber);
    if (!rows.ok())
        return rows.status();
    return offeredItems(rows.value);
}

DbResult<QTime> GateExit::recordExit(qint64 gatePassNumber, const QList<CarriedItem> &leaving,
                                     PassNamedBy namedBy) const
{
    // A pass voided while it was on show lets nobody out.
    const auto voided = PassRecords(m_db, m_clock, m_session).voidOf(gatePassNumber);
    if (!voided.ok())
        return voided.status();
    if (voided.value)
        return DbStatus(makeError(PassRecords::voidedText(*voided.value)));
    // The visitor leaves now, however long the pass has been on show.
    const QTime timeOut = m_clock.time();
    QStringList returned;
    for (const CarriedItem &item : leaving) {
        if (!item.serial.trimmed().isEmpty())
            returned.append(item.serial);
    }
    if (const DbStatus recorded = VisitStore(m_db, m_session.userName)
                                      .recordTimeOut(gatePassNumber, timeOut, returned, namedBy);
        !recorded.ok())
        return recorded;
    return timeOut;
}

DbStatus GateExit::clearReturnedItems(qint64 gatePassNumber, const QList<CarriedItem> &leaving,
                                      const QString &by) const
{
    return ItemsNotReturned(m_db).clear(gatePassNumber, leaving, by, m_clock.now());
}

} // namespace kest
