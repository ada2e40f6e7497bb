/*
 * Keeps the watch list of visitors to warn about or refuse, and checks a visitor against it. Names
 * and companies are compared through watchListKey, which drops accents, folds case and collapses
 * blanks. watchListMatches tests one entry, and strongestMatch picks among all of them, with a
 * Refuse entry winning over a Warn. WatchListStore makes each add, change or removal one change
 * with its audit entry, whose details give the level, the end date and the names of changed
 * fields, but never names or notes. match() loads the whole list and checks it in memory.
 */
#include "privacy/WatchList.h"

#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QStringList>

namespace kest {

namespace {

const QString kSelectEntries = QStringLiteral(R"(
select entry_id, first_name, last_name, company, note, level, until_date, added_by, added_on
from kest_watch_list order by last_name, first_name, entry_id)");
const QString kSelectEntry = QStringLiteral(R"(
select entry_id, first_name, last_name, company, note, level, until_date, added_by, added_on
from kest_watch_list where entry_id = ?)");
// Other desks may still read the list while an entry is added, but not add one.
const QString kLockPostgres =
    QStringLiteral("lock table kest_watch_list in share row exclusive mode");
// The next id is the highest plus one: an empty table gives 1, and entries 3 and 7 give 8; ids
// freed by a removal below the highest are not reused.
const QString kNextId =
    QStringLiteral("select coalesce(max(entry_id), 0) + 1 from kest_watch_list");
const QString kInsert = QStringLiteral(R"(
insert into kest_watch_list
  (entry_id, first_name, last_name, company, note, level, until_date, added_by, added_on)
values (?, ?, ?, ?, ?, ?, ?, ?, ?))");
const QString kUpdate = QStringLiteral(R"(
update kest_watch_list set first_name = ?, last_name = ?, company = ?, note = ?, level = ?,
  until_date = ?
where entry_id = ?)");
const QString kDelete = QStringLiteral("delete from kest_watch_list where entry_id = ?");

// Used by both entries() and entryOf, so both selects must list the same columns in the same
// order.
WatchListEntry entryFrom(const QSqlQuery &query)
{
    WatchListEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.firstName = textFromSql(query.value(1));
    entry.lastName = textFromSql(query.value(2));
    entry.company = textFromSql(query.value(3));
    entry.note = textFromSql(query.value(4));
    // A level written by hand that the desk does not know is taken at its strictest.
    entry.level = watchLevelOf(textFromSql(query.value(5))).value_or(WatchLevel::Refuse);
    entry.until = dateFromSql(query.value(6));
    entry.addedBy = textFromSql(query.value(7));
    entry.addedOn = dateFromSql(query.value(8));
    return entry;
}

QString untilText(const QDate &until)
{
    return until.isValid() ? until.toString(Qt::ISODate) : QStringLiteral("none");
}

// The audit entry's details: the level and end, never the names or the note.
QString summaryOf(const WatchListEntry &entry)
{
    return QStringLiteral("level %1, until %2")
        .arg(watchLevelText(entry.level), untilText(entry.until));
}

// Fields that hold personal text are only named, while the level and end date show both values,
// for example "changed: first name, note; level warn -> refuse".
QString changesOf(const WatchListEntry &before, const WatchListEntry &after)
{
    QStringList fields;
    if (before.firstName != after.firstName)
        fields << QStringLiteral("first name");
    if (before.lastName != after.lastName)
        fields << QStringLiteral("last name");
    if (before.company != after.company)
        fields << QStringLiteral("company");
    if (before.note != after.note)
        fields << QStringLiteral("note");
    QStringList parts;
    if (!fields.isEmpty())
        parts << QStringLiteral("changed: %1").arg(fields.join(QStringLiteral(", ")));
    if (before.level != after.level)
        parts << QStringLiteral("level %1 -> %2")
                     .arg(watchLevelText(before.level), watchLevelText(after.level));
    if (before.until != after.until)
        parts << QStringLiteral("until %1 -> %2")
                     .arg(untilText(before.until), untilText(after.until));
    return parts.isEmpty() ? QStringLiteral("nothing changed") : parts.join(QStringLiteral("; "));
}

} // namespace

QString watchLevelText(WatchLevel level)
{
    // Any level other than Refuse is written as "warn".
    return level == WatchLevel::Refuse ? QStringLiteral("refuse") : QStringLiteral("warn");
}

std::optional<WatchLevel> watchLevelOf(const QString &text)
{
    // " Refuse " reads as Refuse; any other text gives none.
    const QString level = text.trimmed().toLower();
    if (level == QLatin1String("warn"))
        return WatchLevel::Warn;
    if (level == QLatin1String("refuse"))
        return WatchLevel::Refuse;
    return std::nullopt;
}

QString watchListKey(const QString &text)
{
    // Decomposition splits "é" into "e" plus a combining accent, which the loop drops, so "José"
    // and "Jose" give the same key.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        bare.append(c);
    }
    // simplified() makes any run of blanks (tabs, no-break spaces) one blank.
    return bare.toCaseFolded().simplified();
}

bool watchListMatches(const WatchListEntry &entry, const QString &firstName,
                      const QString &lastName, const QString &company, const QDate &today)
{
    // An entry still holds on its until date itself: with until equal to today, today > until is
    // false.
    if (entry.until.isValid() && today > entry.until)
        return false;
    const QString entryFirst = watchListKey(entry.firstName);
    const QString entryLast = watchListKey(entry.lastName);
    // An entry with both names blank would otherwise match a visitor whose names are both blank,
    // whatever its company.
    if (entryFirst.isEmpty() && entryLast.isEmpty())
        return false;
    // The whole name, so a name split differently across the two fields still matches.
    const QString visitor = watchListKey(firstName + QLatin1Char(' ') + lastName);
    const QString inOrder = watchListKey(entryFirst + QLatin1Char(' ') + entryLast);
    const QString reversed = watchListKey(entryLast + QLatin1Char(' ') + entryFirst);
    // For example, an entry "Anil Kumar" / "Rao" matches a visitor "Anil" / "Kumar Rao", since
    // both give "anil kumar rao". An entry "Rao" / "Anil" matches "Anil" / "Rao" through the
    // reversed order. Keying the joined text again drops the blank an empty field leaves.
    if (visitor != inOrder && visitor != reversed)
        return false;
    const QString entryCompany = watchListKey(entry.company);
    // An entry without a company matches a visitor of any company; an entry with one needs the
    // visitor's company to give the same key.
    return entryCompany.isEmpty() || entryCompany == watchListKey(company);
}

std::optional<WatchListEntry> strongestMatch(const QList<WatchListEntry> &entries,
                                             const QString &firstName, const QString &lastName,
                                             const QString &company, const QDate &today)
{
    std::optional<WatchListEntry> found;
    for (const WatchListEntry &entry : entries) {
        if (!watchListMatches(entry, firstName, lastName, company, today))
            continue;
        // The first Refuse match ends the search. Among Warn matches the earliest in list order is
        // kept, and entries() lists them by last name, first name and id.
        if (entry.level == WatchLevel::Refuse)
            return entry;
        if (!found)
            found = entry;
    }
    return found;
}

WatchListStore::WatchListStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<QList<WatchListEntry>> WatchListStore::entries() const
{
    return queryRows(m_db, kSelectEntries, {}, entryFrom);
}

DbResult<std::optional<WatchListEntry>> WatchListStore::entryOf(qint64 id) const
{
    return queryFirstRow(m_db, kSelectEntry, {id}, entryFrom);
}

DbResult<qint64> WatchListStore::add(const WatchListEntry &entry, const QDate &today) const
{
    return changeWithReconnect(
        m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<qint64> {
            // The lock is held until the change ends, which keeps two desks from reading the same
            // max + 1 and storing the same id; other backends take no lock.
            if (Database::backendOf(m_db) == Backend::PostgreSQL) {
                if (const DbStatus locked = runStatement(query, kLockPostgres); !locked.ok())
                    return locked;
            }
            const auto next = queryValue(m_db, kNextId);
            if (!next.ok())
                return next.status();
            const qint64 id = next.value.toLongLong();
            // Texts are stored trimmed, and added_by and added_on come from this store's user and
            // `today`, not from the entry.
            if (const DbStatus inserted = runStatement(
                    query, kInsert,
                    {id, sqlText(entry.firstName.trimmed()), sqlText(entry.lastName.trimmed()),
                     sqlText(entry.company.trimmed()), sqlText(entry.note.trimmed()),
                     watchLevelText(entry.level), sqlDate(entry.until), sqlText(m_user),
                     sqlDate(today)});
                !inserted.ok())
                return inserted;
            if (const DbStatus audited = AuditTrail(m_db).append(
                    query,
                    {m_user, AuditAction::WatchListAdded, QString::number(id), summaryOf(entry)});
                !audited.ok())
                return audited;
            return id;
        });
}

DbResult<bool> WatchListStore::change(const WatchListEntry &entry) const
{
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<bool> {
        // The stored entry is read first so that the audit entry can list what changed; an unknown
        // id answers false with nothing written.
        const auto before = entryOf(entry.id);
        if (!before.ok())
            return before.status();
        if (!before.value)
            return false;
        // `after` is trimmed the same way the stored values were, so a note that differs only by
        // trailing blanks is not listed as changed.
        WatchListEntry after = entry;
        after.firstName = after.firstName.trimmed();
        after.lastName = after.lastName.trimmed();
        after.company = after.company.trimmed();
        after.note = after.note.trimmed();
        if (const DbStatus updated = runStatement(
                query, kUpdate,
                {sqlText(after.firstName), sqlText(after.lastName), sqlText(after.company),
                 sqlText(after.note), watchLevelText(after.level), sqlDate(after.until), entry.id});
            !updated.ok())
            return updated;
        if (const DbStatus audited = AuditTrail(m_db).append(query,
                                                             {m_user, AuditAction::WatchListChanged,
                                                              QString::number(entry.id),
                                                              changesOf(*before.value, after)});
            !audited.ok())
            return audited;
        return true;
    });
}

DbResult<bool> WatchListStore::remove(qint64 id) const
{
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbResult<bool> {
        // Read first so the audit entry keeps the level and end date of the entry removed; an
        // unknown id answers false.
        const auto before = entryOf(id);
        if (!before.ok())
            return before.status();
        if (!before.value)
            return false;
        if (const DbStatus removed = runStatement(query, kDelete, {id}); !removed.ok())
            return removed;
        if (const DbStatus audited =
                AuditTrail(m_db).append(query,
                                        {m_user, AuditAction::WatchListRemoved, QString::number(id),
                                         summaryOf(*before.value)});
            !audited.ok())
            return audited;
        return true;
    });
}

DbResult<std::optional<WatchListEntry>> WatchListStore::match(const QString &firstName,
                                                              const QString &lastName,
                                                              const QString &company,
                                                              const QDate &today) const
{
    const auto all = entries();
    if (!all.ok())
        return all.status();
    return strongestMatch(all.value, firstName, lastName, company, today);
}

} // namespace kest
