#include "search/SearchPanel.h"

namespace kest {

SearchPanel::SearchPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmSearchInfo"), QStringLiteral("SEARCH INFORMATION"), parent)
{
}

} // namespace kest
