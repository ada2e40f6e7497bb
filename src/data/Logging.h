#pragma once

#include <QLoggingCategory>

namespace kest {

// What kest writes to the log, by subsystem, so that one can be switched on or off
// (QT_LOGGING_RULES="kest.db.debug=true"). On the lowest floor, so every subsystem can log.
Q_DECLARE_LOGGING_CATEGORY(lcDb) // kest.db: the database and its connection
Q_DECLARE_LOGGING_CATEGORY(lcSession) // kest.session: logins and passwords
Q_DECLARE_LOGGING_CATEGORY(lcSearch) // kest.search: the search panel's look-ups
Q_DECLARE_LOGGING_CATEGORY(lcPrint) // kest.print: printing and PDF output

} // namespace kest
