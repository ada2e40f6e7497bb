/*
 * Defines each logging category the header declares, under its kest.* name.
 */
#include "data/Logging.h"

namespace kest {

Q_LOGGING_CATEGORY(lcDb, "kest.db")
Q_LOGGING_CATEGORY(lcSession, "kest.session")
Q_LOGGING_CATEGORY(lcSearch, "kest.search")
Q_LOGGING_CATEGORY(lcPrint, "kest.print")

} // namespace kest
