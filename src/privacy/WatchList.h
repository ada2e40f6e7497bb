#pragma once

#include "data/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// What the desk does with a visitor who matches an entry.
enum class WatchLevel {
    Warn, // the desk is warned and may go on after confirming
    Refuse, // no pass without the administrator's password
};
// As stored in kest_watch_list.level: "warn", "refuse".
QString watchLevelText(WatchLevel level);
std::optional<WatchLevel> watchLevelOf(const QString &text);

// An entry of the watch list (kest_watch_list).
struct WatchListEntry
{
    qint64 id = 0; // entry_id; 0 for an entry not stored yet
    QString firstName;
    QString lastName;
    QString company; // empty: any company
    QString note; // what the desk is told when a visitor matches
    WatchLevel level = WatchLevel::Warn;
    QDate until; // the last day the entry applies; null: no end
    QString addedBy;
    QDate addedOn;

    bool operator==(const WatchListEntry &) const = default;
};

// Whether a visitor matches the entry on `today`. Names compare without regard to letter case,
// accents and other marks, repeated blanks, or which of the two fields holds the first name;
// an entry that names a company matches only a visitor of that company. An entry past its
// "until" date matches nobody.
bool watchListMatches(const WatchListEntry &entry, const QString &firstName,
                      const QString &lastName, const QString &company, const QDate &today);

// A text as the watch list compares it: decomposed (NFKD), combining marks dropped, case
// folded, blanks of any kind and length made one blank, trimmed.
QString watchListKey(const QString &text);

// The entry a visitor matches, when several: the first that refuses, else the first that warns.
std::optional<WatchListEntry> strongestMatch(const QList<WatchListEntry> &entries,
                                             const QString &firstName, const QString &lastName,
                                             const QString &company, const QDate &today);

// The watch list (kest_watch_list). Each change writes its audit entry in its own transaction;
// the entries' details name the level, the "until" date and which fields changed.
class WatchListStore
{
public:
    // `user`: who is named in the audit entries and as the one who added an entry.
    explicit WatchListStore(QSqlDatabase db, QString user = {});

    // Every entry, by last name, first name and number.
    DbResult<QList<WatchListEntry>> entries() const;

    // Stores a new entry added `today` by the user; its number is the result.
    DbResult<qint64> add(const WatchListEntry &entry, const QDate &today) const;
    // Changes the stored entry of `entry.id` to the fields given (who added it when stays);
    // false when there is no such entry.
    DbResult<bool> change(const WatchListEntry &entry) const;
    // Removes the entry; false when there was none.
    DbResult<bool> remove(qint64 id) const;

    // The entry the visitor matches on `today`, if any (strongestMatch over every entry).
    DbResult<std::optional<WatchListEntry>> match(const QString &firstName, const QString &lastName,
                                                  const QString &company, const QDate &today) const;

private:
    DbResult<std::optional<WatchListEntry>> entryOf(qint64 id) const;

    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
