#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>

namespace kest {

// The visits (visitor_information) and the items carried (itemdetail).
class VisitStore
{
public:
    explicit VisitStore(QSqlDatabase db);

    // The number the next gate pass gets: the largest stored number plus 1, or 1 when no
    // pass is stored yet.
    DbResult<qint64> nextGatePassNumber() const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
