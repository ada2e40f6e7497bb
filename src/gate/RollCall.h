#pragma once

#include "gate/ItemsNotReturned.h"
#include "gate/OnSite.h"
#include "reports/Report.h"

#include <QDateTime>

namespace kest {

// The roll call: everyone on site, department by department (the department named on the
// first line of its group), with an empty box to tick as each name answers, and the time it was
// made and how many are on site under the title. `caption`: the line that says the list is the
// desk's copy, when no database server answered.
Report rollCallReport(const QList<OnSitePass> &passes, const QDateTime &madeAt,
                      const QString &caption = {});

// "Items Not Returned": the items still on site after their visitor left, by pass, with the
// time the list was made.
Report itemsNotReturnedReport(const QList<ItemNotReturned> &items, const QDateTime &madeAt);

} // namespace kest
