#include "data/DatabaseLog.h"

namespace kest {

Q_LOGGING_CATEGORY(lcDb, "kest.db")

} // namespace kest
