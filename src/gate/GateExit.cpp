#include "gate/GateExit.h"

#include "data/Connection.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "gate/ItemsNotReturned.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSync.h"

#include <QCoreApplication>

namespace kest {

GateExit::GateExit(QSqlDatabase db, const Clock &clock, Session session,
                   ProvisionalJournal *journal)
    : m_db(std::move(db))
    , m_clock(clock)
    , m_session(std::move(session))
    , m_journal(journal)
{
}

DbResult<std::optional<GatePassFound>> GateExit::findInJournal(const QString &text,
                                                               bool provisionalCode) const
{
    using Outcome = GatePassFound::Outcome;
    GatePassFound found;
    QString provisional = text;
    if (provisionalCode) {
        // The key the desk keeps from its last login: the code is checked while no server
        // answers. A desk without a copy reads the server's.
        const auto site = m_journal->cachedSite();
        if (!site.ok())
            return site.status();
        PassCode code;
        if (site.value && site.value->codeKey.size() == PassCode::kSecretBytes) {
            code = PassCode(site.value->codeKey);
        } else {
            const auto stored = PassCode::ofDatabase(m_db);
            if (!stored.ok())
                return stored.status();
            code = stored.value;
        }
        const PassCode::ProvisionalReading reading = code.readProvisional(text);
        found.namedBy = PassNamedBy::Code;
        if (!reading.ok()) {
            found.outcome = Outcome::CodeRefused;
            found.codeRefusal = reading.refusal;
            return std::optional<GatePassFound>(found);
        }
        provisional = reading.provisionalNumber;
    }
    const auto kept = m_journal->pass(provisional);
    if (!kept.ok())
        return kept.status();
    if (!kept.value)
        return std::optional<GatePassFound>();
    found.provisionalNumber = kept.value->provisionalNumber;
    found.pass = PassAtGate{0, kept.value->visit.meetingDate, kept.value->timeOut};
    if (kept.value->timeOut) {
        found.outcome = Outcome::AlreadyOut;
        return std::optional<GatePassFound>(found);
    }
    // As for a stored pass: the items recorded at entry are expected to leave with the visitor.
    found.outcome = Outcome::Leaving;
    if (kept.value->itemTotal)
        found.items = offeredItems(kept.value->items);
    for (ExitItem &item : found.items)
        item.leaving = item.tickable;
    return std::optional<GatePassFound>(found);
}

DbResult<GatePassFound> GateExit::find(const QString &typed) const
{
    using Outcome = GatePassFound::Outcome;
    GatePassFound found;
    std::optional<qint64> number = typedPassNumber(typed);
    const QString text = typed.trimmed();
    const bool provisionalCode = PassCode::looksLikeProvisionalCode(text);
    if (!number && (provisionalCode || ProvisionalJournal::looksLikeProvisionalNumber(text))) {
        // A pass issued during an outage by this desk and not sent yet is in its journal.
        if (m_journal) {
            const auto local = findInJournal(text, provisionalCode);
            if (!local.ok())
                return local.status();
            if (local.value)
                return *local.value;
        }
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
        if (!real.ok() && isConnectionLost(real.error)) {
            found.outcome = Outcome::CodeRefused;
            found.codeRefusal =
                QCoreApplication::translate("kest::GateExit",
                                            "The provisional pass %1 is not in this desk's "
                                            "journal, and the database server does not answer: "
                                            "it cannot be found now.")
                    .arg(provisional);
            return found;
        }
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

DbResult<QTime> GateExit::recordProvisionalExit(const QString &provisionalNumber,
                                                const QList<CarriedItem> &leaving) const
{
    if (!m_journal)
        return DbStatus(makeError(QCoreApplication::translate("kest::GateExit",
                                                              "This desk keeps no journal of "
                                                              "provisional passes.")));
    // Timed out since it was shown (at this desk, or by a second window): not twice.
    const auto kept = m_journal->pass(provisionalNumber);
    if (!kept.ok())
        return kept.status();
    if (kept.value && kept.value->timeOut)
        return DbStatus(makeError(
            QCoreApplication::translate("kest::GateExit",
                                        "Gate pass %1 is already timed out: the visitor left at "
                                        "%2 (pass of %3).")
                .arg(provisionalNumber, formatTime(*kept.value->timeOut),
                     formatDate(kept.value->visit.meetingDate, DateForm::DayMonthYearHyphen))));
    const QTime timeOut = m_clock.time();
    QStringList returned;
    for (const CarriedItem &item : leaving) {
        if (!item.serial.trimmed().isEmpty())
            returned.append(item.serial);
    }
    // A pass the desk sent meanwhile is no longer in the journal: said so, nothing recorded.
    if (const DbStatus recorded = m_journal->recordTimeOut(provisionalNumber, timeOut, returned);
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
