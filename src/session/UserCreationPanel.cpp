#include "session/UserCreationPanel.h"

namespace kest {

UserCreationPanel::UserCreationPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmUserCreation"), QStringLiteral("USER CREATE"), parent)
{
}

} // namespace kest
