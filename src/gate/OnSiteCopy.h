#pragma once

#include "data/Sql.h"
#include "gate/OnSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// What On Site Now or the roll call last showed, as read from the server.
struct OnSiteSnapshot
{
    QList<OnSitePass> passes;
    QDateTime readAt;
};

// The desk's copy of who was on site, kept each time the list was read from a database server,
// so that the evacuation list can still be shown and printed when no server answers. A SQLite
// file beside the desk's journal of provisional passes, with the same care: readable by its
// owner only (it names visitors), write-ahead logging, full synchronous commits.
class OnSiteCopy
{
    Q_DECLARE_TR_FUNCTIONS(OnSiteCopy)
public:
    explicit OnSiteCopy(QString path);
    ~OnSiteCopy();
    OnSiteCopy(const OnSiteCopy &) = delete;
    OnSiteCopy &operator=(const OnSiteCopy &) = delete;

    // onsite-copy.sqlite in the user's data folder, beside the journal.
    static QString defaultPath();

    // Opens the file, creating it (owner-only) and its tables when missing. Empty on success,
    // the reason otherwise.
    QString open();
    QString path() const { return m_path; }

    // Replaces the copy with what was read at `readAt`.
    DbStatus keep(const OnSiteSnapshot &snapshot);
    // The copy kept last; none when the desk never kept one.
    DbResult<std::optional<OnSiteSnapshot>> last() const;

private:
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
};

} // namespace kest
