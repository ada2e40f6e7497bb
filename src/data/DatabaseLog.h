#pragma once

#include <QLoggingCategory>

namespace kest {

// kest.db: the database and its connection (QT_LOGGING_RULES="kest.db.debug=true"). Declared
// here, below the desk, so that the data layer logs without including the desk.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace kest
