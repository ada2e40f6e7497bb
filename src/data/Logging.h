#pragma once

#include "data/DatabaseLog.h"

#include <QLoggingCategory>

namespace kest {

// What kest writes to the log, by subsystem, so that one can be switched on or off
// (QT_LOGGING_RULES="kest.db.debug=true"). kest.db, the database's, is data/DatabaseLog.h's.
Q_DECLARE_LOGGING_CATEGORY(lcSession) // kest.session: logins and passwords
Q_DECLARE_LOGGING_CATEGORY(lcSearch) // kest.search: the search panel's look-ups
Q_DECLARE_LOGGING_CATEGORY(lcPrint) // kest.print: printing and PDF output

} // namespace kest
