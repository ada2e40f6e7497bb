#pragma once

#include <QSqlDatabase>

struct pg_conn;

namespace kest {

// The connection's own libpq handle, for the search's cursor; null for another database or a
// closed connection. A reopened connection has a new handle: ask again after a reopening.
pg_conn *postgresHandle(const QSqlDatabase &db);

} // namespace kest
