#pragma once

#include "data/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace kest {

// How long visits keep the visitor's personal data: a setting every desk shares
// (kest_site_setting "retention_days"), off unless set.
class RetentionSetting
{
public:
    static constexpr int kLongestDays = 36500;

    // `user`: who is named in the audit entry of a change.
    explicit RetentionSetting(QSqlDatabase db, QString user = {});

    // The days set; none when retention is off.
    DbResult<std::optional<int>> days() const;
    // Sets the days (none: off), with its audit entry (settings "retention", old -> new).
    DbStatus setDays(std::optional<int> days) const;

    // "365", or "off".
    static QString textOf(std::optional<int> days);

private:
    QSqlDatabase m_db;
    QString m_user;
};

// Makes old visits anonymous: the visitor's names, company and address read the mark, the
// middle name and telephone are emptied; the date, times, host, department, purpose and items
// stay, so the reports still count them. The report tables' copies of those visits get the
// same. Visits are changed in bounded batches, each a short transaction of its own, so the
// other desks are never held for long; the last batch writes the one audit entry (how many).
class VisitAnonymiser
{
public:
    // What an anonymous visit's names, company and address read.
    static inline const QString kMark = QStringLiteral("(anonymised)");
    // Gate pass numbers per batch.
    static constexpr qint64 kBatchNumbers = 5000;

    explicit VisitAnonymiser(QSqlDatabase db, QString user = {});

    // Visits of days before `today - days` not anonymous yet; the result is how many were made
    // anonymous.
    DbResult<qint64> anonymiseOlderThan(int days, const QDate &today) const;
    // The same for visits before `cutoff`. `progress` is told the count so far: 0 once the
    // visits to change are found, then the count after each batch's commit.
    DbResult<qint64> anonymiseBefore(const QDate &cutoff,
                                     const std::function<void(qint64)> &progress = {}) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
