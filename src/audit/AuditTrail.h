#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>

namespace kest {

// What an entry of the audit trail records. The texts are stored as they are named here and
// never change: entries written by earlier versions keep their meaning.
enum class AuditAction {
    Login,
    Logoff,
    LoginFailed,
    PassIssued,
    TimeOut,
    UserCreated,
    UserChanged,
    UserDeleted,
    ItemsRecorded,
    SlipPrinted,
    ItemsCleared,
    EmployeeCreated,
    EmployeeChanged,
    EmployeeDeleted,
    DepartmentCreated,
    DepartmentChanged,
    DepartmentDeleted,
    SlipReprinted, // details: the copy's number
    SlipSavedAsPdf,
    PassVoided, // details: the reason
    ClosedByDesk, // the desk's end of day marked an open pass
    SettingsChanged, // subject: which settings (mail account, program paths, retention, end of day)
    Imported, // the old desk database's import; details: what it stored
    BackedUp,
    Anonymised, // old visits made anonymous; details: how many
    WatchListAdded,
    WatchListChanged,
    WatchListRemoved,
    WatchListOverridden, // a visitor on the watch list let through after the desk was warned
    ExpectedVisitAnnounced, // subject: the visit's number; details: its day, time and source
    ExpectedVisitChanged, // details: which fields changed, the day and time before and after
    ExpectedVisitCancelled,
    ExpectedVisitsMissed, // visits still expected when their day was over; details: how many
    ProvisionalPassNumbered, // subject: the real pass number; details: the provisional number
    // A calendar invitation the desk decided on (its organizer is no employee, or someone else
    // sent it); subject: the meeting's identifier; details: the organizer, sender and host.
    InvitationAccepted,
    InvitationDiscarded,
};
QString auditActionName(AuditAction action);

// One change as the caller describes it. The trail holds no visitor's personal data: a visit
// is named by its gate pass number, a user by the user name.
struct AuditEvent
{
    QString user; // who did it (the name typed, for a failed login)
    AuditAction action = AuditAction::Login;
    QString subject; // the pass number, employee id or user name the change is about
    QString details; // what changed, without a visitor's personal data
};

// An entry as stored.
struct AuditEntry
{
    qint64 seq = 0; // 1, 2, 3 ... in the order appended
    QString recordedAt; // the database's clock, UTC, yyyy-MM-ddTHH:mm:ss.zzzZ
    QString desk;
    QString user;
    QString action;
    QString subject;
    QString details;
    QString previousHash; // the entry_hash of the entry before (64 zeros for the first)
    QString hash;
};

// What Verify found walking the chain from the first entry.
struct AuditCheck
{
    enum class Fault {
        None,
        Changed, // the entry's content no longer gives its hash
        Removed, // the entry with this number is missing
        Inserted, // an entry that does not follow on from the one before
    };
    Fault fault = Fault::None;
    qint64 seq = 0; // the first entry found faulty (for Removed: the missing number)
    qint64 entries = 0; // entries read

    bool intact() const { return fault == Fault::None; }
};

// The audit trail: an append-only hash chain. Each entry's hash (libsodium's generic hash,
// BLAKE2b, 32 bytes, as hex) covers its number, time, desk, user, action, subject, details and
// the previous entry's hash, so changing, removing or slipping in an entry breaks the chain at
// that entry. Appends from several desks take turns (on PostgreSQL an advisory lock held to the
// end of the transaction, on SQLite the write lock of the caller's transaction), so the chain
// stays one line.
class AuditTrail
{
public:
    // `desk`: how this desk is named in its entries (its host name unless told).
    explicit AuditTrail(QSqlDatabase db, QString desk = localDesk());

    static QString localDesk();

    // Appends an entry inside the caller's open transaction on this connection, so the entry
    // is committed or rolled back with the change. Make it the change's last statement: the
    // chain's lock is then held only until the commit.
    DbStatus append(QSqlQuery &query, const AuditEvent &event) const;

    // Records an event that changes nothing else (a logoff) in a transaction of its own.
    DbStatus record(const AuditEvent &event) const;

    // Every entry, in the order appended.
    DbResult<QList<AuditEntry>> entries() const;

    // Walks the chain and names the first entry changed, removed or inserted. An entry
    // removed at the very end, or an entry appended with a correctly made hash, leaves no
    // trace in the chain itself.
    DbResult<AuditCheck> verify() const;

    // The hash an entry must carry, from its content and the previous entry's hash.
    static QString hashOf(const AuditEntry &entry);
    // The previous hash of the first entry.
    static QString firstPreviousHash();

private:
    QSqlDatabase m_db;
    QString m_desk;
};

} // namespace kest
