#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace kest {

class ProvisionalJournal;

// Whether this site's desks may issue provisional passes while no database server answers: a
// setting every desk shares (kest_site_setting "provisional_passes"), off unless the
// administrator turns it on.
class ProvisionalSetting
{
public:
    // `user`: who is named in the audit entry of a change.
    explicit ProvisionalSetting(QSqlDatabase db, QString user = {});

    DbResult<bool> allowed() const;
    // Turns it on or off, with its audit entry (settings "provisional passes", old -> new).
    DbStatus setAllowed(bool allowed) const;

    // Reads the setting and the key of the pass codes from the server and keeps both in the
    // desk's journal, so the desk knows them when no server answers.
    DbStatus cacheOnDesk(ProvisionalJournal &journal, const QDateTime &now) const;

    // "on", or "off".
    static QString textOf(bool allowed);

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
