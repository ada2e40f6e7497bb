/*
 * Keeps the audit trail as a hash chain in the kest_audit table. append takes the chain's turn
 * (the advisory lock on PostgreSQL), reads the last entry's number and hash, takes the time from
 * the database and inserts the next entry inside the caller's transaction. record wraps append in
 * a transaction of its own. verify reads every row in number order, recomputes each hash with
 * hashOf and stops at the first break in the chain.
 */
#include "audit/AuditTrail.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"

#include <QByteArray>
#include <QSysInfo>
#include <sodium.h>

namespace kest {

namespace {

// Any fixed number apart from the schema's: the key of the PostgreSQL advisory lock that makes
// appends from several desks take turns.
constexpr qint64 kAuditLockKey = 0x6b657374'61756474; // "kestaudt"

// The transaction-level advisory lock is held until the caller's transaction commits or rolls
// back, so a second desk waits here.
const QString kLockPostgres = QStringLiteral("select pg_advisory_xact_lock(?)");
// An empty table gives no row, which append treats as the start of the chain.
const QString kSelectLast =
    QStringLiteral("select seq, entry_hash from kest_audit order by seq desc limit 1");
// The database's own clock, so every desk's entries share one time; on PostgreSQL the
// server's, read when the statement runs (not when the transaction began).
const QString kNowSqlite = QStringLiteral("select strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
// The format gives millisecond UTC time with a Z, the same shape as the SQLite text, so both parse
// with the ISO-with-milliseconds reader.
const QString kNowPostgres = QStringLiteral(
    R"(select to_char(clock_timestamp() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'))");
// The placeholders follow the column order, and append binds its values in that same order.
const QString kInsert = QStringLiteral(
    "insert into kest_audit (seq, recorded_at, desk, user_name, action, subject, details, "
    "prev_hash, entry_hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kSelectAll =
    QStringLiteral("select seq, recorded_at, desk, user_name, action, subject, details, "
                   "prev_hash, entry_hash from kest_audit order by seq");

constexpr int kHashBytes = crypto_generichash_BYTES; // 32

// The column indexes follow kSelectAll's column order; any other select would fill the wrong
// fields.
AuditEntry entryOf(const QSqlQuery &query)
{
    return AuditEntry{
        query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
        query.value(3).toString(),   query.value(4).toString(), query.value(5).toString(),
        query.value(6).toString(),   query.value(7).toString(), query.value(8).toString()};
}

// Each field as its length in bytes, a colon and its UTF-8 bytes: no two different entries
// give the same input, whatever their texts hold.
void addField(QByteArray &input, const QString &field)
{
    // The length counts UTF-8 bytes, so é counts 2. The fields a and bc give 1:a2:bc, while ab and
    // c give 2:ab1:c, so shifting text between fields changes the input.
    const QByteArray bytes = field.toUtf8();
    input += QByteArray::number(bytes.size());
    input += ':';
    input += bytes;
}

} // namespace

// These texts are what the action column holds and what AuditFilter compares against; its pass
// test depends on the employee, department, user and login prefixes.
QString auditActionName(AuditAction action)
{
    switch (action) {
    case AuditAction::Login:
        return QStringLiteral("login");
    case AuditAction::Logoff:
        return QStringLiteral("logoff");
    case AuditAction::LoginFailed:
        return QStringLiteral("login failed");
    case AuditAction::PassIssued:
        return QStringLiteral("pass issued");
    case AuditAction::TimeOut:
        return QStringLiteral("time out");
    case AuditAction::UserCreated:
        return QStringLiteral("user created");
    case AuditAction::UserChanged:
        return QStringLiteral("user changed");
    case AuditAction::UserDeleted:
        return QStringLiteral("user deleted");
    case AuditAction::ItemsRecorded:
        return QStringLiteral("items recorded");
    case AuditAction::SlipPrinted:
        return QStringLiteral("slip printed");
    case AuditAction::ItemsCleared:
        return QStringLiteral("items cleared");
    case AuditAction::EmployeeCreated:
        return QStringLiteral("employee created");
    case AuditAction::EmployeeChanged:
        return QStringLiteral("employee changed");
    case AuditAction::EmployeeDeleted:
        return QStringLiteral("employee deleted");
    case AuditAction::DepartmentCreated:
        return QStringLiteral("department created");
    case AuditAction::DepartmentChanged:
        return QStringLiteral("department changed");
    case AuditAction::DepartmentDeleted:
        return QStringLiteral("department deleted");
    case AuditAction::SlipReprinted:
        return QStringLiteral("slip reprinted");
    case AuditAction::SlipSavedAsPdf:
        return QStringLiteral("slip saved as PDF");
    case AuditAction::PassVoided:
        return QStringLiteral("pass voided");
    case AuditAction::ClosedByDesk:
        return QStringLiteral("closed by desk");
    case AuditAction::SettingsChanged:
        return QStringLiteral("settings changed");
    case AuditAction::Imported:
        return QStringLiteral("import");
    case AuditAction::BackedUp:
        return QStringLiteral("backup");
    case AuditAction::Anonymised:
        return QStringLiteral("anonymisation");
    case AuditAction::WatchListAdded:
        return QStringLiteral("watch list entry added");
    case AuditAction::WatchListChanged:
        return QStringLiteral("watch list entry changed");
    case AuditAction::WatchListRemoved:
        return QStringLiteral("watch list entry removed");
    case AuditAction::WatchListOverridden:
        return QStringLiteral("watch list overridden");
    case AuditAction::ExpectedVisitAnnounced:
        return QStringLiteral("expected visit announced");
    case AuditAction::ExpectedVisitChanged:
        return QStringLiteral("expected visit changed");
    case AuditAction::ExpectedVisitCancelled:
        return QStringLiteral("expected visit cancelled");
    case AuditAction::ExpectedVisitsMissed:
        return QStringLiteral("expected visits missed");
    case AuditAction::ProvisionalPassNumbered:
        return QStringLiteral("provisional pass numbered");
    case AuditAction::InvitationAccepted:
        return QStringLiteral("calendar invitation accepted");
    case AuditAction::InvitationDiscarded:
        return QStringLiteral("calendar invitation discarded");
    }
    // Reached only for a value outside the enum, and then the name is empty.
    return {};
}

AuditTrail::AuditTrail(QSqlDatabase db, QString desk)
    : m_db(std::move(db))
    , m_desk(std::move(desk))
{
}

QString AuditTrail::localDesk() { return QSysInfo::machineHostName(); }

// 32 bytes as hex give 64 zeros.
QString AuditTrail::firstPreviousHash() { return QString(kHashBytes * 2, QLatin1Char('0')); }

QString AuditTrail::hashOf(const AuditEntry &entry)
{
    // The fields and their order are part of every stored hash. Reordering or adding one makes
    // verify report existing entries as changed.
    QByteArray input;
    addField(input, QString::number(entry.seq));
    addField(input, entry.recordedAt);
    addField(input, entry.desk);
    addField(input, entry.user);
    addField(input, entry.action);
    addField(input, entry.subject);
    addField(input, entry.details);
    addField(input, entry.previousHash);
    // sodium_init returns 0 on first setup and 1 when already set up; only a negative result is a
    // failure. That failure gives the empty hash that append refuses.
    if (sodium_init() < 0)
        return {};
    unsigned char hash[kHashBytes];
    // The hash is unkeyed, so it depends only on the input and anyone with the entry can recompute
    // it.
    crypto_generichash(hash, sizeof hash,
                       reinterpret_cast<const unsigned char *>(input.constData()),
                       quint64(input.size()), nullptr, 0);
    // The hex text has 64 lowercase characters, and verify compares it as text.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex());
}

DbStatus AuditTrail::append(QSqlQuery &query, const AuditEvent &event) const
{
    // Outside a transaction the entry could stay without its change, or the change without it.
    if (!inTransaction(m_db))
        return makeError(QStringLiteral("An audit entry is written only with its change."));
    const Backend backend = Database::backendOf(m_db);
    if (backend == Backend::PostgreSQL) {
        // The lock comes before reading the last entry, so two desks cannot both read the same
        // last number and append the same next one.
        if (const DbStatus locked = runStatement(query, kLockPostgres, {kAuditLockKey});
            !locked.ok())
            return locked;
    }
    // This read uses the same connection as the caller's transaction, so it sees rows the
    // transaction has already written.
    const auto last = queryFirstRow(m_db, kSelectLast, {}, [](const QSqlQuery &row) {
        return std::pair(row.value(0).toLongLong(), row.value(1).toString());
    });
    if (!last.ok())
        return last.status();
    // The time is read after the lock, so on PostgreSQL a later number never carries the time of a
    // desk that was still waiting.
    const auto now = queryValue(m_db, backend == Backend::PostgreSQL ? kNowPostgres : kNowSqlite);
    if (!now.ok())
        return now.status();

    AuditEntry entry;
    // With no entries, the number is 1 and the previous hash is 64 zeros. After entry 41, the
    // number is 42 and the previous hash is entry 41's hash.
    entry.seq = last.value ? last.value->first + 1 : 1;
    entry.recordedAt = now.value.toString();
    entry.desk = m_desk;
    entry.user = event.user;
    entry.action = auditActionName(event.action);
    entry.subject = event.subject;
    entry.details = event.details;
    entry.previousHash = last.value ? last.value->second : firstPreviousHash();
    entry.hash = hashOf(entry);
    // Only a failed sodium_init leaves the hash empty.
    if (entry.hash.isEmpty())
        return makeError(QStringLiteral("The audit entry could not be hashed."));
    return runStatement(query, kInsert,
                        {entry.seq, entry.recordedAt, entry.desk, entry.user, entry.action,
                         entry.subject, entry.details, entry.previousHash, entry.hash});
}

DbStatus AuditTrail::record(const AuditEvent &event) const
{
    // The event is captured by reference, which holds only while changeWithReconnect runs the
    // lambda inside this call.
    return changeWithReconnect(m_db, Rerun::BeforeCommit,
                               [&](QSqlQuery &query) { return append(query, event); });
}

DbResult<QList<AuditEntry>> AuditTrail::entries() const
{
    // Rows come back in number order, and entryOf maps each one.
    return queryRows(m_db, kSelectAll, {}, entryOf);
}

DbResult<AuditCheck> AuditTrail::verify() const
{
    AuditCheck check;
    // The walk starts where an append to an empty table starts: 64 zeros and number 1.
    QString previous = firstPreviousHash();
    qint64 expected = 1;
    const DbStatus read = forEachRow(m_db, kSelectAll, {}, [&](const QSqlQuery &query) {
        const AuditEntry entry = entryOf(query);
        // The entry that stops the walk is counted too.
        ++check.entries;
        // For rows numbered 1, 2, 4, the walk expects 3 at the third row and reports 3 as removed.
        if (entry.seq > expected) {
            check.fault = AuditCheck::Fault::Removed;
            check.seq = expected;
            return false;
        }
        // A number below the next (a copy of an earlier one, or one before the first): an
        // entry that was never appended here.
        if (entry.seq < expected || entry.previousHash != previous) {
            check.fault = AuditCheck::Fault::Inserted;
            check.seq = entry.seq;
            return false;
        }
        if (hashOf(entry) != entry.hash) {
            check.fault = AuditCheck::Fault::Changed;
            check.seq = entry.seq;
            return false;
        }
        // The stored hash, now proven, becomes the previous hash the next row must carry.
        previous = entry.hash;
        ++expected;
        return true;
    });
    // A read error is returned as the error, not as a partial check.
    if (!read.ok())
        return read;
    // With no break, the fault stays None and entries holds the row count; an empty table is
    // intact with 0 entries.
    return check;
}

} // namespace kest
