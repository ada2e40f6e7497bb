#pragma once

#include "desk/Session.h"
#include "visitors/GatePassChecks.h"
#include "visitors/GatePassSlip.h"
#include "visitors/VisitStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <optional>

namespace kest {

class Clock;

// "Gate Pass": checks the entry, dates the visit from one reading of the clock, stores it under
// the next number and gives the slip of the pass as stored. An entry whose "Gate Pass" failed
// keeps its issue token, so pressing it again for the same entry finds a pass that was stored
// after all (a lost connection during the commit) instead of storing a second one.
class GatePassIssue
{
public:
    // `session`: who is logged in, named in the audit entry of each pass.
    GatePassIssue(QSqlDatabase db, const Clock &clock, const Session &session);

    // The pass as issued.
    struct IssuedPass
    {
        GatePassSlip slip; // the issued pass (no photo)
        QDateTime issuedAt; // the date and time in stored with it
    };
    // Refused: the check that failed (nothing was stored); failed: storing failed.
    using Result = DbResult<IssuedPass, FailedCheck>;
    Result issue(const VisitForm &form);

    // A pass the visitor of the entry still holds open.
    struct OpenPass
    {
        qint64 gatePassNumber = 0;
        QDate meetingDate;
    };
    // The latest open pass (no time out, not void, not closed by the desk) of a visitor with
    // the same first and last name (letter case ignored) and telephone number; none when the
    // visitor holds none. Asked before "Gate Pass" stores anything, so the desk can say so.
    DbResult<std::optional<OpenPass>> openPassOf(const VisitForm &form) const;

    // What the items frame's "Ok" can fail on.
    enum class ItemsCheck {
        TotalQuantity, // the total is empty or not a number
    };
    // The items as recorded.
    struct RecordedItems
    {
        GatePassSlip slip; // the issued pass listing the items carried
        std::optional<int> itemQuantity; // the total stored with the items
    };
    // Refused: the check that failed (nothing was stored); failed: storing failed.
    using ItemsResult = DbResult<RecordedItems, ItemsCheck>;
    // The items carried on the pass just issued (`issued`): the slots as typed, empty ones
    // included, and the total typed. The slip then lists the slots' descriptions.
    ItemsResult recordItems(const GatePassSlip &issued, const QList<CarriedItem> &slots,
                            const QString &total) const;

    // The slip is printed: its item texts and the total (none: the visitor carries nothing)
    // go onto the visit's row.
    DbStatus recordPrinted(const GatePassSlip &slip, std::optional<int> itemQuantity) const;
    // The slip is saved as a PDF file: recorded as the pass's first slip, in that medium.
    DbStatus recordSavedAsPdf(const GatePassSlip &slip) const;

    // The entry is done with (Refresh, the next visitor): its token is not used again.
    void forgetEntry() { m_pending.reset(); }

private:
    struct Pending
    {
        QStringList entry;
        qint64 token = 0;
    };

    QSqlDatabase m_db;
    const Clock &m_clock;
    const Session &m_session;
    std::optional<Pending> m_pending;
};

} // namespace kest
