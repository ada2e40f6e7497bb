#pragma once

#include "data/Sql.h"
#include "desk/Session.h"
#include "visitors/VisitStore.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

class Clock;
class ProvisionalJournal;

// An item of a pass as the gate offers it at the exit.
struct ExitItem
{
    CarriedItem item;
    bool tickable = false; // can be ticked as leaving
    bool leaving = false; // ticked already: expected to leave with the visitor
};

// What a number typed or a code scanned at the gate names.
struct GatePassFound
{
    enum class Outcome {
        Leaving, // an open pass: the visitor leaves with the items ticked
        ReturningItems, // a pass timed out already, with items still on site: they leave now
        AlreadyOut, // a pass timed out already, nothing left on site
        NotStored, // a number (typed or in a valid code) of no stored pass
        NotAPassCode, // neither a number nor anything like a pass's code
        CodeRefused, // a code of another site, altered, or read in part; a provisional pass
                     // not yet sent by its desk
        Voided, // a voided pass: nobody leaves on it
    };

    Outcome outcome = Outcome::NotAPassCode;
    qint64 gatePassNumber = 0; // the number named, whenever one was read
    PassNamedBy namedBy = PassNamedBy::Number; // a number typed or a code scanned
    QString codeRefusal; // CodeRefused: why the code is refused; Voided: "Gate pass N was voided on
                         // ..."
    std::optional<PassAtGate> pass; // the stored pass, when there is one
    // A provisional pass this desk's journal still holds (not sent yet): its provisional
    // number; `pass` then has its date and time out, and no gate pass number.
    QString provisionalNumber;
    QList<ExitItem> items; // Leaving, ReturningItems: the items offered

    bool canLeave() const
    {
        return outcome == Outcome::Leaving || outcome == Outcome::ReturningItems;
    }
};

// The time out at the gate: what a number typed by hand or a pass's code scanned means, which
// items are offered as leaving, and recording the exit with the items that leave.
class GateExit
{
public:
    // `session`: who is logged in, named in the audit entry of each time out. `journal`: the
    // desk's journal of provisional passes (open), when it keeps one.
    GateExit(QSqlDatabase db, const Clock &clock, Session session,
             ProvisionalJournal *journal = nullptr);

    // The pass a typed number or a scanned code names, of any day, and whether it can leave.
    // A provisional pass the desk's journal still holds is found there, without the server;
    // its code is checked with the key the desk keeps.
    DbResult<GatePassFound> find(const QString &typed) const;

    // The items of a pass chosen from the list: empty slots are no items; an item is taken off
    // the pass by its serial number, so one without cannot be ticked. None is ticked yet.
    DbResult<QList<ExitItem>> itemsOf(qint64 gatePassNumber) const;

    // The visitor leaves now: the pass gets the time out read from the clock (the result), and
    // the items leaving (those with a serial number) are taken off it; the others stay on site.
    // `namedBy`: how the pass was named (GatePassFound::namedBy), said in the audit entry.
    DbResult<QTime> recordExit(qint64 gatePassNumber, const QList<CarriedItem> &leaving,
                               PassNamedBy namedBy = PassNamedBy::Number) const;

    // The visitor of a provisional pass the desk's journal still holds leaves now: the time out
    // read from the clock (the result) and the items leaving are kept in the journal, and sent
    // to the server with the pass.
    DbResult<QTime> recordProvisionalExit(const QString &provisionalNumber,
                                          const QList<CarriedItem> &leaving) const;

    // Items left on site at an earlier time out go out now: they are cleared from the pass,
    // noting who cleared them and when.
    DbStatus clearReturnedItems(qint64 gatePassNumber, const QList<CarriedItem> &leaving,
                                const QString &by) const;

    // The items of rows as stored: empty slots dropped, each tickable by its serial number.
    static QList<ExitItem> offeredItems(const QList<CarriedItem> &rows);

private:
    // A provisional number or code of a pass the journal still holds; none when the journal
    // does not hold it.
    DbResult<std::optional<GatePassFound>> findInJournal(const QString &text,
                                                         bool provisionalCode) const;

    QSqlDatabase m_db;
    const Clock &m_clock;
    Session m_session;
    ProvisionalJournal *m_journal = nullptr;
};

} // namespace kest
