/*
 * Reads SQLite's own connection handle from the Qt driver; any driver whose handle is not named
 * "sqlite3*" gives null.
 */
#include "data/SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>

namespace kest {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace kest
