#pragma once

#include "data/Sql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace kest {

// One visitor still inside: an open pass of any day, with whom they came to see and what they
// carry. Items are their descriptions (with the serial number, when there is one).
struct OnSitePass
{
    qint64 gatePassNumber = 0;
    QString visitorName;
    QString company;
    QString host;
    QString department; // the host's department name; empty when the host is not on record
    QDate meetingDate;
    QTime timeIn;
    QStringList items;
    QString employeeId; // as stored on the visit
    // A provisional pass of this desk not yet sent to the server (shown while none answers):
    // its provisional number, and no gate pass number.
    QString provisionalNumber;

    // The pass number as the list and the roll call show it.
    QString numberText() const;
    QDateTime cameIn() const { return QDateTime(meetingDate, timeIn); }
    // Hours inside at `now`, to one decimal as shown.
    double hoursOnSite(const QDateTime &now) const;
    // Still inside after the closing time of its day, or from an earlier day.
    bool pastClosing(const QDateTime &now, const QTime &closingTime) const;
};

// Who is on site now: every pass without a time out, whatever its day, grouped by the host's
// department (departments in alphabetical order, those without one last), then by time in and
// number. The list a guard follows, and the roll call read out in an evacuation.
class OnSite
{
    Q_DECLARE_TR_FUNCTIONS(OnSite)
public:
    explicit OnSite(QSqlDatabase db);

    DbResult<QList<OnSitePass>> passes() const;

    // The closing time after which a pass still open stands out: a setting, 18:00 unless set.
    static QTime defaultClosingTime() { return QTime(18, 0); }

    // The statement that reads the open passes, for measuring.
    static QString passesStatement();

    // The order of the list: by department (alphabetical, those without one last), then by
    // time in and number.
    static void sortForList(QList<OnSitePass> &passes);

private:
    QSqlDatabase m_db;
};

} // namespace kest
