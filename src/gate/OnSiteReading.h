#pragma once

#include "data/Sql.h"
#include "gate/OnSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kest {

// What On Site Now and the roll call show: the open passes as the server has them, or, while no
// database server answers, the desk's last copy of them with its own provisional passes.
struct OnSiteList
{
    Q_DECLARE_TR_FUNCTIONS(OnSiteList)
public:
    QList<OnSitePass> passes;
    // The time of the desk's copy shown, when no server answered; invalid when read from one.
    QDateTime copiedAt;

    bool fromCopy() const { return copiedAt.isValid(); }
    // "as of HH:MM, database server unreachable" for the desk's copy; empty otherwise.
    QString caption() const;
};

// Reads who is on site for the list and the roll call, so the evacuation list is there also
// during an outage. Each read from a database server is kept in the desk's copy (OnSiteCopy);
// when the server cannot be reached, the copy is shown with the provisional passes this desk
// issued since and has not sent yet, less those whose visitors it let out meanwhile.
class OnSiteReading
{
public:
    // The files of the desk: its copy of the list and its journal of provisional passes.
    explicit OnSiteReading(QSqlDatabase db, QString copyPath = {}, QString journalPath = {});

    DbResult<OnSiteList> read(const QDateTime &now) const;

private:
    DbResult<OnSiteList> fromCopy(const QSqlError &unreachable) const;

    QSqlDatabase m_db;
    QString m_copyPath;
    QString m_journalPath;
};

} // namespace kest
