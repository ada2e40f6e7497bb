#pragma once

#include "reports/Report.h"
#include "visitors/OnSite.h"

#include <QDateTime>

namespace kest {

// The roll call: everyone on site, department by department (the department named on the
// first line of its group), with an empty box to tick as each name answers, and the time it was
// made and how many are on site under the title.
Report rollCallReport(const QList<OnSitePass> &passes, const QDateTime &madeAt);

} // namespace kest
