#pragma once

#include "desk/Session.h"
#include "expected/ExpectedVisit.h"
#include "privacy/WatchList.h"
#include "visitors/GatePassChecks.h"
#include "visitors/GatePassSlip.h"
#include "visitors/VisitStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <functional>
#include <optional>

namespace kest {

class Clock;
class ProvisionalJournal;
class UserAccounts;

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
        // The announced visit the pass was issued for, as it stands after the issue; none for
        // a walk-in.
        std::optional<ExpectedVisit> expected;
        // The announced visit was not this pass's to welcome: another desk issued it a pass
        // first, or it was cancelled meanwhile. It is left as it is.
        bool expectedTakenElsewhere() const
        {
            return expected
                && (expected->state != ExpectedState::Arrived
                    || expected->gatePassNumber != slip.gatePassNumber);
        }
    };
    // Refused: the check that failed (nothing was stored); failed: storing failed.
    using Result = DbResult<IssuedPass, FailedCheck>;
    Result issue(const VisitForm &form);

    // While no database server answers (after the reconnect attempts): the checks of "Gate
    // Pass" that need no server, then the entry kept in the desk's journal under the desk's
    // next provisional number and the token the entry already had. The slip shows the
    // provisional number and its code, keyed with the desk's copy of the site's code key.
    Result issueProvisional(const VisitForm &form, ProvisionalJournal &journal,
                            const QByteArray &codeKey);

    // A pass the visitor of the entry still holds open.
    struct OpenPass
    {
        qint64 gatePassNumber = 0;
        QDate meetingDate;
        QString provisionalNumber; // set for a provisional pass of this desk's journal
    };
    // The latest open pass (no time out, not void, not closed by the desk) of a visitor with
    // the same first and last name (letter case ignored) and telephone number; none when the
    // visitor holds none. Asked before "Gate Pass" stores anything, so the desk can say so.
    DbResult<std::optional<OpenPass>> openPassOf(const VisitForm &form) const;
    // The same from what the desk has while no server answers: its journal's provisional
    // passes without a time out.
    static DbResult<std::optional<OpenPass>> openProvisionalPassOf(
        const VisitForm &form, const ProvisionalJournal &journal);
    // How the desk answers when the visitor is on the watch list.
    struct WatchListAnswers
    {
        // "warn": true to go on with the pass.
        std::function<bool(const WatchListEntry &)> confirm;
        // "refuse": the administrator's password typed, or none when the box was cancelled.
        std::function<std::optional<QString>(const WatchListEntry &)> password;
    };
    enum class WatchListOutcome {
        NotListed, // no entry matches
        GoOn, // confirmed, or the administrator's password given: the pass may be issued
        NotConfirmed, // "warn" and the desk did not go on
        Cancelled, // "refuse" and no password was given
        WrongPassword, // "refuse" and the password is not the administrator's
        TooSoon, // "refuse" and the password was tried too often: not checked
    };
    struct WatchListCheck
    {
        WatchListOutcome outcome = WatchListOutcome::NotListed;
        std::optional<WatchListEntry> entry; // the entry matched
        int waitSeconds = 0; // TooSoon: how long until a password is taken again
    };
    // Before anything is stored or a number is taken: the visitor of `form` against the watch
    // list of today. A match asks the desk (`answers`); the password is checked as a login's
    // is, its failures counted the same way. When the desk goes on, the next pass issued
    // records the override in its own transaction.
    DbResult<WatchListCheck> checkWatchList(const VisitForm &form, const WatchListAnswers &answers,
                                            UserAccounts &accounts);
    // A match of the desk's copy of the watch list that only warns, let through by the desk
    // while no server answered: kept with the provisional pass and audited with the real pass
    // when the journal is sent.
    void confirmCopiedWatchListMatch(const WatchListEntry &entry);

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
    // included, and the total typed. The slip then lists the slots' descriptions. Those of a
    // provisional pass go into the desk's `journal`.
    ItemsResult recordItems(const GatePassSlip &issued, const QList<CarriedItem> &slots,
                            const QString &total, ProvisionalJournal *journal = nullptr) const;

    // The slip is printed: its item texts and the total (none: the visitor carries nothing)
    // go onto the visit's row.
    DbStatus recordPrinted(const GatePassSlip &slip, std::optional<int> itemQuantity) const;
    // The slip is saved as a PDF file: recorded as the pass's first slip, in that medium.
    DbStatus recordSavedAsPdf(const GatePassSlip &slip) const;

    // The entry is done with (Refresh, the next visitor): its token is not used again.
    void forgetEntry()
    {
        m_pending.reset();
        m_watchListOverride.reset();
    }

private:
    // The visit of the entry, dated `now`.
    static VisitEntry visitOf(const VisitForm &form, const QDateTime &now);
    // The slip of the visit issued.
    static GatePassSlip slipOf(const VisitForm &form, const VisitEntry &visit);
    // The entry's issue token, kept while the entry stays as it is.
    qint64 tokenFor(const VisitForm &form);

    struct Pending
    {
        QStringList entry;
        qint64 token = 0;
    };

    QSqlDatabase m_db;
    const Clock &m_clock;
    const Session &m_session;
    std::optional<Pending> m_pending;
    // The watch-list match the desk let through, for the audit entry of the next pass.
    std::optional<QString> m_watchListOverride;
};

} // namespace kest
