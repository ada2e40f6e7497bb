#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace kest {

// The connection's own SQLite handle, for the few places that read or write rows through
// SQLite's interface (the search, the import); null for another database.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

} // namespace kest
