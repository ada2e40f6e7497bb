#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

class Settings;

// End of day: at a set time (setting "gate/endOfDay", hh:mm; off unless set) the passes still
// open are marked "closed by the desk", with the date and time of the mark. The mark is a
// record of its own: the pass keeps no time out, since nobody saw the visitor leave, and the
// marks of a day are listed for review the next morning.
class EndOfDay
{
public:
    // `user`: who is logged in at the desk, named in the audit entry of each pass marked.
    explicit EndOfDay(QSqlDatabase db, QString user = {});

    // The end-of-day time of the settings; none when it is off.
    static std::optional<QTime> timeOf(const Settings &settings);

    // At or after `endOfDay` on `now`'s day: marks every open pass issued on that day or
    // before that carries no mark yet, and gives how many it marked (0 before the time, and on
    // a second run). Desks running it at once mark each pass once.
    DbResult<int> markOpenPasses(const QDateTime &now, const QTime &endOfDay) const;

    // Passes marked on `day` and still without a time out, in number order: the morning's
    // review.
    DbResult<QList<qint64>> markedOn(const QDate &day) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
