/*
 * Report's title, headings and layout name all come from the declaration of its layout, with the
 * title and headings translated in Report's context. reporttext holds the fixed lines every
 * printed report carries.
 */
#include "reports/Report.h"

#include "desk/Titles.h"
#include "reports/ReportLayouts.h"

namespace kest {

QString Report::title() const { return tr(declarationOf(layout).title); }

QStringList Report::headings() const
{
    QStringList headings;
    // The headings keep the declaration's order, which is the order of each row's cells.
    for (const char *heading : declarationOf(layout).headings)
        headings << tr(heading);
    return headings;
}

QString Report::layoutName() const { return declarationOf(layout).name; }

namespace reporttext {

QString versionCaption() { return Report::tr("KEST VER. 1.0"); }

QString credit()
{
    // The credit's version comes from kVersion.
    return Report::tr("KEST Ver %1 \u00b7 Visitor and gate pass management").arg(kVersion);
}

QString pageOf(int page, int pages) { return Report::tr("Page %1 of %2").arg(page).arg(pages); }

} // namespace reporttext

} // namespace kest
