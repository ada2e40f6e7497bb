#include "masters/DepartmentPanel.h"

namespace kest {

DepartmentPanel::DepartmentPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmDepartment"), QStringLiteral("DEPARTMENT INFORMATION"), parent)
{
}

} // namespace kest
