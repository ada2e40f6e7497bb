#pragma once

// The PostgreSQL client library's functions the desk calls itself (the search's cursor, its own
// connection), opened on the first call: a desk on SQLite never opens it. Qt's driver opens
// the same library when it connects, so both work on one copy of it.

#include "data/LazyLibrary.h"

#include <libpq-fe.h>

namespace kest {

inline LazyLibrary postgresClientLibrary{KEST_LIBPQ_SONAME};

KEST_LAZY_FUNCTION(postgresClientLibrary, PQclear);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQconnectdb);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQerrorMessage);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQexec);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQexecParams);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQfinish);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQftype);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQgetisnull);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQgetlength);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQgetvalue);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQntuples);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQreset);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQresultErrorField);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQresultErrorMessage);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQresultStatus);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQsetNoticeProcessor);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQstatus);
KEST_LAZY_FUNCTION(postgresClientLibrary, PQtransactionStatus);

} // namespace kest
